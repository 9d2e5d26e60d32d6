// What the server accepts from a client: the boards and their score bounds, the achievements,
// the display names.

// The leaderboards, by their identifiers: { mode, min, max }. They are the game's own, from the
// table of modes of every build the server replays (`dolve --boards`, read by replay.js at the
// start), so a board is open exactly while a build that plays it is accepted. Each bound follows
// from the mode's rules (app/modes.cpp says how); two builds that bound one board differently
// (a release that changed the mode) give it the widest, as rounds of both are replayed.
const boards = {};
const dailyBoard = 'CgkDolveDaily001';

// Takes the boards builds said; a board named again widens its bounds.
function takeBoards(said) {
  for (const [id, b] of Object.entries(said)) {
    const had = Object.hasOwn(boards, id) ? boards[id] : null;
    boards[id] = had ? { mode: had.mode, min: Math.min(had.min, b.min), max: Math.max(had.max, b.max) } : { ...b };
  }
  // The day's board is the server's own: a moves round on the day's seed, bounded as the
  // builds bound their moves rounds.
  const moves = Object.entries(boards).filter(([id, b]) => b.mode === 'moves' && id !== dailyBoard).map(([, b]) => b);
  if (moves.length) {
    boards[dailyBoard] = { mode: 'moves', min: Math.min(...moves.map((b) => b.min)),
      max: Math.max(...moves.map((b) => b.max)), daily: true };
  }
}

// What earns each achievement, as the server can see it: one round (the replay of a kept round
// of the player's says which it earned: the first game, the combos, the scores), a number of
// games (the player's kept rounds), or nothing the server holds (a share happens outside it).
const achievementRules = {
  CgkDolveAchv0001: { round: true }, // firstgame
  CgkDolveAchv0002: { round: true }, // combo5
  CgkDolveAchv0003: { round: true }, // combo10
  CgkDolveAchv0004: { round: true }, // combo15
  CgkDolveAchv0005: { round: true }, // score100
  CgkDolveAchv0006: { round: true }, // score200
  CgkDolveAchv0007: { round: true }, // score300
  CgkDolveAchv0008: { games: 25 },
  CgkDolveAchv0009: { games: 50 },
  CgkDolveAchv0010: { games: 100 },
  CgkDolveAchv0011: {}, // shared
};
const achievements = new Set(Object.keys(achievementRules));

const maxNameLength = 20;

// A name others see: 1 to 20 characters after trimming, letters, digits, punctuation, symbols
// and plain spaces only (no control or format characters), and nothing that reads as markup.
function checkName(name) {
  if (typeof name !== 'string') return 'the name must be a text';
  if (name.length > 4 * maxNameLength) return `the name is longer than ${maxNameLength} characters`;
  const trimmed = name.trim();
  const chars = [...trimmed];
  if (chars.length === 0) return 'the name is empty';
  if (chars.length > maxNameLength) return `the name is longer than ${maxNameLength} characters`;
  if (!/^[\p{L}\p{M}\p{N}\p{P}\p{S} ]+$/u.test(trimmed)) return 'the name has a character that cannot be shown';
  if (/[<>&]/.test(trimmed)) return 'the name may not contain <, > or &';
  return null;
}

// The board of that identifier, or null: only the boards' own names, never what every object has
// ("constructor", "__proto__", "toString").
function boardNamed(board) {
  return typeof board === 'string' && Object.hasOwn(boards, board) ? boards[board] : null;
}

function checkScore(board, value) {
  const b = boardNamed(board);
  if (!b) return { error: 'unknown leaderboard' };
  if (typeof value !== 'number' || !Number.isSafeInteger(value)) return { error: 'the score must be a whole number' };
  if (value < b.min || value > b.max) return { error: `a ${b.mode} score lies between ${b.min} and ${b.max}` };
  return { board: b };
}

// The start of the week (Monday 00:00 UTC) that holds a time, as "w" and the date.
function weekOf(ms) {
  const d = new Date(ms);
  const day = (d.getUTCDay() + 6) % 7; // Monday 0
  const monday = Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate() - day);
  return 'w' + new Date(monday).toISOString().slice(0, 10);
}

module.exports = { boards, dailyBoard, takeBoards, boardNamed, achievements, achievementRules, checkName, checkScore, weekOf, maxNameLength };
