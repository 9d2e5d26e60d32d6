// The game's tables, read and written in SQL transactions on the database Parse Server uses.
// Parse owns the users and sessions; the classes below are Parse classes too (so their
// class-level permissions shut every client out), but only these functions touch them, with
// the constraints that make a submission count once.

const crypto = require('crypto');
const pgp = require('pg-promise')({ capSQL: true });
const tree = require('./tree');
const clock = require('./clock');
const { boards, dailyBoard } = require('./rules');

let db = null;
let identity = null;

function connect(uri, max = 20) {
  db = pgp({ connectionString: uri, max });
  return db;
}

function newId() {
  // Parse's own ids are 10 letters and digits.
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
  const bytes = crypto.randomBytes(10);
  let id = '';
  for (const b of bytes) id += alphabet[b % alphabet.length];
  return id;
}

// Constraints and indexes Parse does not make itself, and the count tree.
async function prepare() {
  await db.none(`
    CREATE UNIQUE INDEX IF NOT EXISTS score_once ON "Score" ("user", "key");
    CREATE INDEX IF NOT EXISTS score_by_user_time ON "Score" ("user", "createdAt");
    CREATE UNIQUE INDEX IF NOT EXISTS best_one ON "Best" ("user", board, period);
    CREATE INDEX IF NOT EXISTS best_order ON "Best" (board, period, "rankKey", "reachedAt", "user");
    CREATE UNIQUE INDEX IF NOT EXISTS unlock_once ON "Unlock" ("user", achievement);
    CREATE UNIQUE INDEX IF NOT EXISTS transfer_code ON "Transfer" (code);
    CREATE INDEX IF NOT EXISTS ticket_by_user_time ON "Ticket" ("user", "createdAt");
    CREATE UNIQUE INDEX IF NOT EXISTS score_ticket_once ON "Score" (ticket);
    CREATE UNIQUE INDEX IF NOT EXISTS daily_one_a_day ON "Daily" (day);
    -- An account's first round of a day's board is its one score there.
    CREATE UNIQUE INDEX IF NOT EXISTS daily_score_once ON "Score" ("user", week) WHERE board = '${dailyBoard}';
    -- Parse finds a session by its token at every call whose session it has not cached, and an
    -- account's sessions when it signs in or out.
    CREATE UNIQUE INDEX IF NOT EXISTS session_by_token ON "_Session" ("sessionToken");
    CREATE INDEX IF NOT EXISTS session_by_user ON "_Session" ("user");
    CREATE INDEX IF NOT EXISTS user_name ON "_User" ("displayName");
    CREATE TABLE IF NOT EXISTS score_tree (
      board text NOT NULL, period text NOT NULL, node integer NOT NULL, players bigint NOT NULL,
      PRIMARY KEY (board, period, node));
    CREATE TABLE IF NOT EXISTS server_identity (
      one boolean PRIMARY KEY DEFAULT true CHECK (one), id text NOT NULL);
  `);
  // Made once, with the database: a client knows this server by it, whatever address it has.
  await db.none('INSERT INTO server_identity (id) VALUES ($1) ON CONFLICT DO NOTHING',
    [crypto.randomBytes(16).toString('hex')]);
  identity = (await db.one('SELECT id FROM server_identity')).id;
}

// Runs f while holding the database's lock of the schema (on a connection of its own, for
// as long as f takes), so that servers starting together do not change it at once.
async function exclusively(f) {
  return db.task(async (t) => {
    await t.one('SELECT pg_advisory_lock(hashtext($1))', ['dolve-schema']);
    try {
      return await f();
    } finally {
      await t.one('SELECT pg_advisory_unlock(hashtext($1))', ['dolve-schema']);
    }
  });
}

// Runs f in a transaction, again when the database gave up on it for a conflict.
async function transaction(f) {
  for (let attempt = 0; ; ++attempt) {
    try {
      return await db.tx(f);
    } catch (e) {
      const retry = e && (e.code === '40P01' || e.code === '40001');
      if (!retry || attempt >= 4) throw e;
    }
  }
}

async function moveInTree(t, board, period, from, to) {
  const deltas = tree.moveDeltas(boards[board], from, to);
  if (deltas.length === 0) return;
  await t.none(
    `INSERT INTO score_tree (board, period, node, players)
     SELECT $1, $2, n, d FROM unnest($3::int[], $4::bigint[]) WITH ORDINALITY AS x(n, d, o) ORDER BY o
     ON CONFLICT (board, period, node) DO UPDATE SET players = score_tree.players + EXCLUDED.players`,
    [board, period, deltas.map((d) => d[0]), deltas.map((d) => d[1])]);
}

// Raises the player's best of a board in one period; returns the best after it.
async function raiseBest(t, user, board, period, value) {
  const lock = 'SELECT value FROM "Best" WHERE "user" = $1 AND board = $2 AND period = $3 FOR UPDATE';
  let row = await t.oneOrNone(lock, [user, board, period]);
  if (!row) {
    const made = await t.oneOrNone(
      `INSERT INTO "Best" ("objectId", "createdAt", "updatedAt", "user", board, period, value, "rankKey", "reachedAt")
       VALUES ($1, now(), now(), $2, $3, $4, $5, -$5, now()) ON CONFLICT ("user", board, period) DO NOTHING
       RETURNING value`,
      [newId(), user, board, period, value]);
    if (made) {
      await moveInTree(t, board, period, null, value);
      return value;
    }
    row = await t.one(lock, [user, board, period]);
  }
  if (value <= row.value) return row.value;
  await t.none(
    `UPDATE "Best" SET value = $4, "rankKey" = -$4, "reachedAt" = now(), "updatedAt" = now()
     WHERE "user" = $1 AND board = $2 AND period = $3`,
    [user, board, period, value]);
  await moveInTree(t, board, period, row.value, value);
  return value;
}

// A ranked round starts from a ticket the server issued to the account: its board's seed and an
// id, good for one round within ticketDays. A client keeps up to ticketsInHand while online, so
// that rounds played offline rank too; and since it does not choose its seeds, a bot searching
// boards offline can choose only among the few it was issued, at most ticketsPerHour.
const ticketsInHand = 20;
const ticketsPerHour = 60;
const ticketDays = 7;

// Tops up the tickets a client holds: holding are the ids it says it still has unplayed (its
// word counts only for tickets of this account still good). Returns the new ones.
async function issueTickets(user, holding, week) {
  return transaction(async (t) => {
    // One top-up of an account at a time, so two at once cannot both fill the hand.
    await t.one('SELECT "objectId" FROM "_User" WHERE "objectId" = $1 FOR UPDATE', [user]);
    const held = await t.one(
      `SELECT COUNT(*)::int AS n FROM "Ticket"
       WHERE "user" = $1 AND "objectId" = ANY($2::text[]) AND NOT used AND "expiresAt" > now()`,
      [user, holding]);
    const lastHour = await t.one(
      `SELECT COUNT(*)::int AS n FROM "Ticket" WHERE "user" = $1 AND "createdAt" > now() - interval '1 hour'`, [user]);
    const n = Math.max(0, Math.min(ticketsInHand - held.n, ticketsPerHour - lastHour.n));
    if (n === 0) return [];
    const ids = Array.from({ length: n }, () => newId() + newId());
    const seeds = Array.from({ length: n }, () => crypto.randomInt(0, 2 ** 32));
    const rows = await t.any(
      `INSERT INTO "Ticket" ("objectId", "createdAt", "updatedAt", "user", seed, week, "expiresAt", used)
       SELECT id, now(), now(), $3, seed, $4, now() + interval '${ticketDays} days', false
       FROM unnest($1::text[], $2::double precision[]) WITH ORDINALITY AS x(id, seed, o) ORDER BY o
       RETURNING "objectId", seed, "expiresAt"`,
      [ids, seeds, user, week]);
    return rows.map((row) => ({ id: row.objectId, seed: Number(row.seed), expiresAtMs: new Date(row.expiresAt).getTime() }));
  });
}

// Keeps one submission; a key already used by this player changes nothing. The round's ticket
// must be this player's, good, unused and of the round's seed; it is used up with the
// submission, and the round counts in the ticket's week. Returns { refused } otherwise.
async function submitScore({ user, board, value, key, ticket, seed, record }) {
  return transaction(async (t) => {
    const sent = 'SELECT 1 FROM "Score" WHERE "user" = $1 AND "key" = $2';
    if (await t.oneOrNone(sent, [user, key])) return { duplicate: true };
    const row = await t.oneOrNone(
      'SELECT "user", seed, week, used, "expiresAt" > now() AS good FROM "Ticket" WHERE "objectId" = $1 FOR UPDATE',
      [ticket]);
    if (!row) return { refused: 'the round\'s ticket was not issued by this server' };
    if (row.user !== user) return { refused: 'the round\'s ticket was issued to another player' };
    if (Number(row.seed) !== seed) return { refused: 'the round was not played on its ticket\'s board' };
    if (row.used) {
      // The same submission sent again while the first was under way is still the same one.
      if (await t.oneOrNone(sent, [user, key])) return { duplicate: true };
      return { refused: 'the round\'s ticket has been used' };
    }
    if (!row.good) return { refused: 'the round\'s ticket has expired' };
    await t.none('UPDATE "Ticket" SET used = true, "updatedAt" = now() WHERE "objectId" = $1', [ticket]);
    const { week } = row;
    await t.none(
      `INSERT INTO "Score" ("objectId", "createdAt", "updatedAt", "user", board, value, "key", week, ticket, record)
       VALUES ($1, now(), now(), $2, $3, $4, $5, $6, $7, $8)`,
      [newId(), user, board, value, key, week, ticket, record === undefined ? null : record]);
    const all = await raiseBest(t, user, board, 'all', value);
    const thisWeek = await raiseBest(t, user, board, week, value);
    return { duplicate: false, best: all, weekBest: thisWeek };
  }).catch((e) => {
    // Two submissions under one key at once, of two rounds: the second is not the first again.
    if (e && e.code === '23505') return { refused: 'the submission\'s key was used for another round' };
    throw e;
  });
}



// The day's board: from 00:00 UTC a seed the server chose for the day, the same for every
// account, and an id that serves as every account's ticket for it. An account's first finished
// round of it is its score for the day; later ones count nowhere. A round sent late (played
// offline) still counts for its day, for as long as a ticket would be good.
async function dayBoard(day) {
  await db.none(
    `INSERT INTO "Daily" ("objectId", "createdAt", "updatedAt", day, seed) VALUES ($1, now(), now(), $2, $3)
     ON CONFLICT (day) DO NOTHING`,
    [newId() + newId(), day, crypto.randomInt(0, 2 ** 32)]);
  const row = await db.one('SELECT "objectId", seed FROM "Daily" WHERE day = $1', [day]);
  const start = clock.dayStart(day);
  return { board: dailyBoard, id: row.objectId, seed: Number(row.seed), day, startsAtMs: start, endsAtMs: start + clock.dayMs,
    expiresAtMs: start + clock.dayMs + ticketDays * clock.dayMs };
}

// Days in a row with a round of the day's board, up to today (or to yesterday while today's
// is still to play).
async function streak(t, user, today) {
  const rows = await t.any(
    `SELECT period FROM "Best" WHERE "user" = $1 AND board = $2 AND period <= $3 ORDER BY period DESC LIMIT 1000`,
    [user, dailyBoard, today]);
  const played = new Set(rows.map((r) => r.period));
  let day = clock.dayStart(today);
  if (!played.has(today)) day -= clock.dayMs;
  let n = 0;
  while (played.has(clock.dayOf(day))) {
    n += 1;
    day -= clock.dayMs;
  }
  return n;
}

// The account's place on a day's board (1 + the players above its score), or null.
async function dayPlace(t, user, day) {
  const mine = await t.oneOrNone('SELECT value FROM "Best" WHERE "user" = $1 AND board = $2 AND period = $3',
    [user, dailyBoard, day]);
  if (!mine) return null;
  return { place: 1 + (await playersAbove(t, dailyBoard, day, Number(mine.value))), value: Number(mine.value) };
}

// What the account knows of the day's board: its ticket, whether it has played it and where it
// stands, and its streak.
async function daily(user, nowMs) {
  const today = clock.dayOf(nowMs);
  const board = await dayBoard(today);
  return db.task(async (t) => {
    const mine = await dayPlace(t, user, today);
    const players = await playersAbove(t, dailyBoard, today, boards[dailyBoard].min - 1);
    return { ...board, played: !!mine, place: mine ? mine.place : 0, value: mine ? mine.value : 0, players,
      streak: await streak(t, user, today) };
  });
}

// Keeps an account's round of a day's board: its record must be of the day's seed and begin
// on that day, and the account must have no round of that day yet. Returns { refused } or
// the account's place on that day's board and its streak.
async function submitDaily({ user, value, key, ticket, seed, startMs, record, nowMs }) {
  return transaction(async (t) => {
    const sent = 'SELECT week FROM "Score" WHERE "user" = $1 AND "key" = $2';
    const answer = async (day) => {
      const mine = await dayPlace(t, user, day);
      const players = await playersAbove(t, dailyBoard, day, boards[dailyBoard].min - 1);
      return { day, place: mine ? mine.place : 0, players, streak: await streak(t, user, clock.dayOf(nowMs)) };
    };
    const again = await t.oneOrNone(sent, [user, key]);
    if (again) return { duplicate: true, ...(await answer(again.week)) };
    const row = await t.oneOrNone('SELECT day, seed FROM "Daily" WHERE "objectId" = $1', [ticket]);
    if (!row) return { refused: 'the round was not played on a day\'s board of this server' };
    if (Number(row.seed) !== seed) return { refused: 'the round was not played on its day\'s board' };
    const start = clock.dayStart(row.day);
    if (!(startMs >= start && startMs < start + clock.dayMs)) return { refused: 'the round was not played on its board\'s day' };
    if (nowMs >= start + clock.dayMs + ticketDays * clock.dayMs) return { refused: 'the day\'s board is closed' };
    // One round of an account's at a time, so two sent at once cannot both be its first.
    await t.one('SELECT "objectId" FROM "_User" WHERE "objectId" = $1 FOR UPDATE', [user]);
    if (await t.oneOrNone('SELECT 1 FROM "Score" WHERE "user" = $1 AND board = $2 AND week = $3', [user, dailyBoard, row.day]))
      return { refused: 'the day\'s board counts an account\'s first round only' };
    await t.none(
      `INSERT INTO "Score" ("objectId", "createdAt", "updatedAt", "user", board, value, "key", week, ticket, record)
       VALUES ($1, now(), now(), $2, $3, $4, $5, $6, NULL, $7)`,
      [newId(), user, dailyBoard, value, key, row.day, record === undefined ? null : record]);
    await raiseBest(t, user, dailyBoard, row.day, value);
    return { duplicate: false, ...(await answer(row.day)) };
  }).catch((e) => {
    if (e && e.code === '23505') return { refused: 'the submission\'s key was used for another round' };
    throw e;
  });
}

// Unlocks an achievement once the server holds what earned it (rule, from rules.js): a kept
// round of the player's whose replay earned it, or as many kept rounds as it asks for.
// Returns { refused } when it does not.
async function unlock(user, achievement, rule) {
  return db.task(async (t) => {
    if (await t.oneOrNone('SELECT 1 FROM "Unlock" WHERE "user" = $1 AND achievement = $2', [user, achievement]))
      return { already: true };
    if (rule.round) {
      const earned = await t.oneOrNone(
        `SELECT 1 FROM "Score" WHERE "user" = $1 AND record->'earned' ? $2 LIMIT 1`, [user, achievement]);
      if (!earned) return { refused: 'no round of this player that the server kept earned it' };
    }
    if (rule.games) {
      const kept = await t.one('SELECT COUNT(*)::int AS n FROM "Score" WHERE "user" = $1', [user]);
      if (kept.n < rule.games) return { refused: `the server keeps ${kept.n} rounds of this player, not ${rule.games}` };
    }
    const row = await t.oneOrNone(
      `INSERT INTO "Unlock" ("objectId", "createdAt", "updatedAt", "user", achievement, "unlockedAt")
       VALUES ($1, now(), now(), $2, $3, now()) ON CONFLICT ("user", achievement) DO NOTHING RETURNING "objectId"`,
      [newId(), user, achievement]);
    return { already: !row };
  });
}

async function playersAbove(t, board, period, value) {
  const nodes = tree.aboveNodes(boards[board], value);
  if (nodes.length === 0) return 0;
  const r = await t.one(
    'SELECT COALESCE(SUM(players), 0)::bigint AS n FROM score_tree WHERE board = $1 AND period = $2 AND node = ANY($3::int[])',
    [board, period, nodes]);
  return Number(r.n);
}

function entry(row, rank, user) {
  const e = { rank, name: row.name || '', value: Number(row.value), timeMs: new Date(row.reachedAt).getTime(), me: row.user === user };
  // The id of the round that made it, which any player may watch (shownRound).
  if (row.round) e.round = row.round;
  return e;
}

// Two players may take one name; a board tells them apart by a short tag that stays with the
// account (made from its id, which is never shown), given only where the name is not unique.
function tagOf(user) {
  return crypto.createHash('sha256').update(user).digest('hex').slice(0, 4).toUpperCase();
}

async function tagShared(t, rows, entries) {
  const names = [...new Set(rows.map((r) => r.name).filter((n) => n))];
  if (names.length === 0) return;
  const shared = await t.any(
    'SELECT "displayName" AS name FROM "_User" WHERE "displayName" = ANY($1::text[]) GROUP BY "displayName" HAVING COUNT(*) > 1',
    [names]);
  const taken = new Set(shared.map((r) => r.name));
  rows.forEach((row, i) => {
    if (taken.has(row.name)) entries[i].tag = tagOf(row.user);
  });
}

// The top ten, the player's own place with two above and two below, and how many play.
async function leaderboard(user, board, period) {
  return db.task(async (t) => {
    // A best is made in the transaction that keeps its round, so the round is the player's
    // kept score of that board and value made at the same moment.
    const cols = `b.value, b."rankKey", b."reachedAt", b."user", u."displayName" AS name,
                  (SELECT s."objectId" FROM "Score" s WHERE s."user" = b."user" AND s."createdAt" = b."reachedAt"
                     AND s.board = b.board AND s.value = b.value AND s.record IS NOT NULL LIMIT 1) AS round
                  FROM "Best" b JOIN "_User" u ON u."objectId" = b."user"`;
    const top = await t.any(
      `SELECT ${cols} WHERE b.board = $1 AND b.period = $2 ORDER BY b."rankKey", b."reachedAt", b."user" LIMIT 10`,
      [board, period]);
    const topEntries = [];
    top.forEach((row, i) => {
      const rank = i > 0 && Number(row.value) === topEntries[i - 1].value ? topEntries[i - 1].rank : i + 1;
      topEntries.push(entry(row, rank, user));
    });
    await tagShared(t, top, topEntries);
    const b = boards[board];
    const players = await playersAbove(t, board, period, b.min - 1);
    const mine = await t.oneOrNone(`SELECT ${cols} WHERE b."user" = $1 AND b.board = $2 AND b.period = $3`, [user, board, period]);
    if (!mine) return { players, top: topEntries, around: [], me: null };
    // Compared with the stored row itself: a timestamp read into JavaScript loses its microseconds.
    const me = `(SELECT "rankKey", "reachedAt", "user" FROM "Best" WHERE "user" = $3 AND board = $1 AND period = $2)`;
    const above = await t.any(
      `SELECT ${cols} WHERE b.board = $1 AND b.period = $2 AND (b."rankKey", b."reachedAt", b."user") < ${me}
       ORDER BY b."rankKey" DESC, b."reachedAt" DESC, b."user" DESC LIMIT 2`,
      [board, period, user]);
    const below = await t.any(
      `SELECT ${cols} WHERE b.board = $1 AND b.period = $2 AND (b."rankKey", b."reachedAt", b."user") > ${me}
       ORDER BY b."rankKey", b."reachedAt", b."user" LIMIT 2`,
      [board, period, user]);
    const rows = [...above.reverse(), mine, ...below];
    const ranks = new Map();
    for (const row of rows) {
      const v = Number(row.value);
      if (!ranks.has(v)) ranks.set(v, 1 + (await playersAbove(t, board, period, v)));
    }
    const around = rows.map((row) => entry(row, ranks.get(Number(row.value)), user));
    await tagShared(t, rows, around);
    return { players, top: topEntries, around, me: around.find((e) => e.me) };
  });
}

// The record of a round a board shows, to be watched: a kept round that is still its player's
// best of its board in some period (all time, a week). A round no board shows any more is not
// handed out, so an id says nothing beyond the rows a player can see. Only the record's text
// goes out (what a replay needs: the build, the mode, the board's seed, the stock, the screen
// and the inputs), with the board and the score; never the account, its key or its other rounds.
async function shownRound(id) {
  const row = await db.oneOrNone(
    `SELECT s.record->>'text' AS text, s.board, s.value FROM "Score" s
     WHERE s."objectId" = $1 AND EXISTS (SELECT 1 FROM "Best" b WHERE b."user" = s."user" AND b.board = s.board
       AND b.value = s.value AND b."reachedAt" = s."createdAt")`,
    [id]);
  return row && typeof row.text === 'string' ? { record: row.text, board: row.board, value: Number(row.value) } : null;
}

async function rename(user, name) {
  await db.none('UPDATE "_User" SET "displayName" = $2, "updatedAt" = now() WHERE "objectId" = $1', [user, name]);
}

// What a device shows of its account: the name, every unlock and the all-time bests.
async function profile(user) {
  return db.task(async (t) => {
    const u = await t.oneOrNone('SELECT "displayName" AS name FROM "_User" WHERE "objectId" = $1', [user]);
    const unlocks = await t.any('SELECT achievement, "unlockedAt" FROM "Unlock" WHERE "user" = $1', [user]);
    const bests = await t.any(`SELECT board, value, "reachedAt" FROM "Best" WHERE "user" = $1 AND period = 'all'`, [user]);
    const unlocked = {};
    for (const r of unlocks) unlocked[r.achievement] = new Date(r.unlockedAt).getTime();
    const best = {};
    for (const r of bests) best[r.board] = { value: Number(r.value), timeMs: new Date(r.reachedAt).getTime() };
    return { name: u ? u.name : '', unlocked, best };
  });
}

// Transfer codes: 8 characters without look-alikes (no 0/O, 1/I/L), valid ten minutes, used once.
const codeAlphabet = 'ABCDEFGHJKMNPQRSTUVWXYZ23456789';
const codeMinutes = 10;

async function makeTransferCode(user) {
  for (;;) {
    let code = '';
    for (const b of crypto.randomBytes(8)) code += codeAlphabet[b % codeAlphabet.length];
    const row = await db.oneOrNone(
      `INSERT INTO "Transfer" ("objectId", "createdAt", "updatedAt", code, "user", "expiresAt", used)
       VALUES ($1, now(), now(), $2, $3, now() + interval '${codeMinutes} minutes', false)
       ON CONFLICT (code) DO NOTHING RETURNING "expiresAt"`,
      [newId(), code, user]);
    if (row) return { code, expiresAtMs: new Date(row.expiresAt).getTime() };
  }
}

// Uses up a live code: gives its account to signIn (which makes the new device's session) and
// returns what signIn returns; null when there is no such live code. A failed signIn leaves the
// code as it was.
async function takeTransferCode(code, signIn) {
  return transaction(async (t) => {
    const row = await t.oneOrNone(
      `UPDATE "Transfer" SET used = true, "updatedAt" = now()
       WHERE code = $1 AND NOT used AND "expiresAt" > now() RETURNING "user"`,
      [code]);
    return row ? signIn(row.user) : null;
  });
}

module.exports = {
  connect, prepare, exclusively, identity: () => identity, issueTickets, submitScore, daily, submitDaily, streak, unlock, ticketsInHand, ticketsPerHour, ticketDays, leaderboard, shownRound, rename, profile, makeTransferCode, takeTransferCode,
  codeAlphabet, db: () => db,
};
