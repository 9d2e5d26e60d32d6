// The only calls a client can make: server, tickets, daily, submitScore, unlock, leaderboard, round, rename,
// profile, transferCode and redeemTransfer. Every class is shut to clients by its class-level
// permissions, so these functions, with the master connection, are the one way in; each checks
// its input first and changes nothing when it refuses.

const crypto = require('crypto');
const clock = require('./clock');
const limits = require('./limits');
const replay = require('./replay');
const rules = require('./rules');
const store = require('./store');

const fail = (why) => {
  throw new Parse.Error(Parse.Error.VALIDATION_ERROR, why);
};

// One line a refusal: what, whose, and why, never what was sent (a record is up to a hundred
// kilobytes, and a transfer code is a secret).
function logRefusal(what, who, error) {
  if (error && error.code === Parse.Error.CONNECTION_FAILED && !limits.logOnce(what + ' ' + who)) return;
  const why = String((error && error.message) || error).replace(/[^\x20-\x7e]/g, '?').slice(0, 160);
  console.log(`dolve-server: refused ${what} of ${who}: ${why}`);
}

// A client's call: counted against its limit (per account, or per address without one) as the
// server routed it, then run; a refusal is logged.
function define(name, run, { perAddress = false } = {}) {
  Parse.Cloud.define(name, async (req) => {
    const who = perAddress ? 'address ' + req.ip : 'account ' + req.user.id;
    try {
      await limits.take(name, perAddress ? req.ip : req.user.id);
      return await run(req);
    } catch (e) {
      logRefusal(name, who, e);
      throw e;
    }
  }, perAddress ? {} : { requireUser: true });
}

// A score counts only as what its round scores: the round's record (its text, as the game wrote
// it) is played again by the build that played it, and the replay's score is what is kept.
// Returns what to keep of the round, or throws the refusal.
async function replayedRound(params, board, account) {
  let verdict;
  try {
    verdict = await replay.replay(params.record, account);
  } catch (e) {
    if (e instanceof replay.Unavailable) {
      // The server's fault, not the round's: the client keeps the score and sends it again.
      throw new Parse.Error(Parse.Error.INTERNAL_SERVER_ERROR, 'the round could not be checked now: ' + e.message);
    }
    throw e;
  }
  if (!verdict.accepted) fail('the round\'s record does not replay: ' + (verdict.error || 'refused'));
  if (verdict.mode !== board.mode) fail(`the record is of a ${verdict.mode} round, not ${board.mode}`);
  if (verdict.score !== params.value) fail(`the score is not the round's: its record scores ${verdict.score}`);
  return {
    text: params.record, build: verdict.build, mode: verdict.mode, seed: verdict.seed, ticket: verdict.ticket || '',
    inputs: verdict.inputs,
    startMs: verdict.startMs, endMs: verdict.endMs, score: verdict.score,
    earned: Array.isArray(verdict.earned) ? verdict.earned.filter((id) => rules.achievements.has(id)) : [],
  };
}

// A call to the server's own REST API with the master key, which only this process holds.
async function masterCall(method, route, body) {
  const r = await fetch(Parse.serverURL + route, {
    method,
    headers: { 'X-Parse-Application-Id': Parse.applicationId, 'X-Parse-Master-Key': Parse.masterKey,
      'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`${method} ${route}: ${r.status}`);
  return r.json();
}

const keyPattern = /^[A-Za-z0-9_-]{8,64}$/;
const ticketPattern = /^[A-Za-z0-9]{1,64}$/;

// The tickets ranked rounds start from (store.js): the client says which it still holds, and
// gets new ones to fill its hand.
define('tickets', async (req) => {
  const holding = req.params.holding === undefined ? [] : req.params.holding;
  if (!Array.isArray(holding) || holding.length > 2 * store.ticketsInHand ||
      !holding.every((id) => typeof id === 'string' && ticketPattern.test(id))) fail('holding lists the ids of tickets held');
  return { tickets: await store.issueTickets(req.user.id, holding, rules.weekOf(Date.now())) };
});

// The day's board (store.js): its ticket, shared by every account, whether the account has
// played it, its place and its streak.
define('daily', async (req) => store.daily(req.user.id, clock.now()));

// Which server this is: kept in its database, so a client keeps its account here when the
// server moves to another address, and never sends one server's queue to another.
define('server', () => ({ server: store.identity() }), { perAddress: true });

define('submitScore', async (req) => {
  const { board, value, key } = req.params;
  const checked = rules.checkScore(board, value);
  if (checked.error) fail(checked.error);
  if (typeof key !== 'string' || !keyPattern.test(key)) fail('the submission needs a key of 8 to 64 letters, digits, - or _');
  const round = await replayedRound(req.params, checked.board, req.user.id);
  if (checked.board.daily) {
    if (!round.ticket) fail('the round was not played on a day\'s board of this server');
    const r = await store.submitDaily({
      user: req.user.id, value: round.score, key, ticket: round.ticket, seed: round.seed, startMs: round.startMs,
      record: round, nowMs: clock.now(),
    });
    if (r.refused) fail(r.refused);
    return { accepted: true, ...r };
  }
  if (!round.ticket) fail('the round was played without a ticket of this server, so it ranks nowhere');
  const r = await store.submitScore({
    user: req.user.id, board, value: round.score, key, ticket: round.ticket, seed: round.seed, record: round,
  });
  if (r.refused) fail(r.refused);
  return { accepted: true, ...r };
});

define('unlock', async (req) => {
  const { id } = req.params;
  if (typeof id !== 'string' || !rules.achievements.has(id)) fail('unknown achievement');
  const r = await store.unlock(req.user.id, id, rules.achievementRules[id]);
  if (r.refused) fail(r.refused);
  return { unlocked: true, ...r };
});

define('leaderboard', async (req) => {
  const { board, scope } = req.params;
  const b = rules.boardNamed(board);
  if (!b) fail('unknown leaderboard');
  if (b.daily) {
    // The day's board has one period, today.
    if (scope !== 'today') fail('the day\'s board\'s scope is today');
    const today = clock.dayOf(clock.now());
    const standing = await store.leaderboard(req.user.id, board, today);
    return { board, scope, period: today, ...standing, streak: await store.streak(store.db(), req.user.id, today) };
  }
  if (scope !== 'all' && scope !== 'week') fail('scope is all or week');
  const period = scope === 'all' ? 'all' : rules.weekOf(Date.now());
  return { board, scope, period, ...(await store.leaderboard(req.user.id, board, period)) };
});

// A round a leaderboard row shows (its entry's round id), for the player to watch.
const roundIdPattern = /^[A-Za-z0-9]{10}$/;
define('round', async (req) => {
  const { id } = req.params;
  if (typeof id !== 'string' || !roundIdPattern.test(id)) fail('a round is named by the id its board gives it');
  const round = await store.shownRound(id);
  if (!round) fail('no leaderboard shows that round');
  return round;
});

define('rename', async (req) => {
  const why = rules.checkName(req.params.name);
  if (why) fail(why);
  const name = req.params.name.trim();
  await store.rename(req.user.id, name);
  return { name };
});

define('profile', async (req) => store.profile(req.user.id));

define('transferCode', async (req) => store.makeTransferCode(req.user.id));

// Signs this device in to the account that made the code: a new session of that account.
define('redeemTransfer', async (req) => {
  const code = typeof req.params.code === 'string' ? req.params.code.trim().toUpperCase() : '';
  if (code.length !== 8 || [...code].some((c) => !store.codeAlphabet.includes(c))) fail('a transfer code is 8 letters and digits');
  const session = await store.takeTransferCode(code, async (user) => {
    const token = 'r:' + crypto.randomBytes(16).toString('hex');
    const expiresAt = new Date(Date.now() + 365 * 24 * 3600 * 1000);
    await masterCall('POST', '/classes/_Session', {
      sessionToken: token,
      user: { __type: 'Pointer', className: '_User', objectId: user },
      createdWith: { action: 'login', authProvider: 'transfer' },
      restricted: false,
      expiresAt: { __type: 'Date', iso: expiresAt.toISOString() },
    });
    return { user, token };
  });
  if (!session) fail('no such code, or it has expired or been used');
  return { sessionToken: session.token, ...(await store.profile(session.user)) };
}, { perAddress: true });

// Sign-ups and sign-ins are counted per address: an account costs a stranger nothing else.
async function signUpCounted(req) {
  try {
    await limits.take('signUp', req.ip);
  } catch (e) {
    logRefusal('a sign-up', 'address ' + req.ip, e);
    throw e;
  }
}

Parse.Cloud.beforeLogin(async (req) => {
  if (!req.master) await signUpCounted(req);
});

// Every new account gets a neutral name; a client cannot choose it here (rename checks it).
Parse.Cloud.beforeSave(Parse.User, async (req) => {
  if (req.master) return;
  if (req.original) fail('accounts change only through the game\'s calls');
  await signUpCounted(req);
  const digits = String(crypto.randomInt(0, 10000)).padStart(4, '0');
  req.object.set('displayName', 'Player' + digits);
  for (const field of Object.keys(req.object.attributes))
    if (!['displayName', 'authData', 'username', 'ACL', 'sessionToken'].includes(field)) req.object.unset(field);
});
