// What the server accepts from a client: the boards and their score bounds, the achievements,
// the display names. Every bound comes from the game's rules; see bounds below.

// The three leaderboards, by the identifiers the game is built with.
//
// A clear of n blocks scores n up to 3 and 2n - 3 beyond; the board holds 6 x 7 = 42 blocks, so
// one clear is worth at most 2 * 42 - 3 = 81 points.
//  - moves: every clear costs a move; 20 moves and one extend of +5 give at most 25 clears,
//    25 * 81 = 2025.
//  - timed: 60 s and one extend of +10 s give 70 s. After a clear the board stays locked until
//    the refill is shown, 1 ms + 100 ms later, so clears are at least 101 ms apart: at most
//    floor(70000 / 101) + 1 = 694 clears, 694 * 81 = 56214.
//  - speed: the result is the level reached, from 1. Each level restores the blocks to full
//    size, so the rules set no last level; a level L needs L + 4 points and at least one clear,
//    and the cap below is a sanity bound far beyond any human round (the round's record, once it
//    is sent and replayed, will decide it exactly).
const maxClearPoints = 2 * 42 - 3;
const boards = {
  CgkDolveBoard001: { mode: 'moves', min: 0, max: 25 * maxClearPoints },
  CgkDolveBoard002: { mode: 'timed', min: 0, max: (Math.floor(70000 / 101) + 1) * maxClearPoints },
  CgkDolveBoard003: { mode: 'speed', min: 1, max: 10000 },
};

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

module.exports = { boards, boardNamed, achievements, achievementRules, checkName, checkScore, weekOf, maxNameLength };
