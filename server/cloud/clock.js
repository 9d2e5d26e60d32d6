// The server's time of day, which names the day's board. It is the machine's clock, except in a
// test that starts the server with --test-clock MS: the clock then starts at MS and runs on from
// there, so a test can play two days in a row. Nothing in production passes it.

let offsetMs = 0;

function setStart(ms) {
  offsetMs = ms - Date.now();
}

const now = () => Date.now() + offsetMs;

const dayMs = 24 * 3600 * 1000;

// The UTC day that holds a time, as "d" and the date: the period of the day's board.
function dayOf(ms) {
  return 'd' + new Date(ms).toISOString().slice(0, 10);
}

// When a day (as dayOf names it) begins, ms since 1970; NaN for anything else.
function dayStart(day) {
  if (typeof day !== 'string' || !/^d\d{4}-\d\d-\d\d$/.test(day)) return NaN;
  const ms = Date.parse(day.slice(1) + 'T00:00:00Z');
  return dayOf(ms) === day ? ms : NaN;
}

module.exports = { setStart, now, dayMs, dayOf, dayStart };
