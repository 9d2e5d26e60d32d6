// How often a client may call each function, counted where the server has routed the call (the
// cloud function itself, or the sign-up's trigger), so no spelling of the URL (a query string,
// %-escapes, case, a trailing slash) counts apart from another. Counted per account, so players
// behind one address do not share a budget; the transfer code and sign-ups are counted per
// address, since a guesser needs no account. A call over the limit is refused with Parse's
// "connection failed" code, which the game reads as "try again later", and changes nothing.
//
// In front of all of it, before a body is read, every request counts against its session's and
// its address's budget of calls and bytes for ten seconds (the gate in index.js): above what a
// player's calls add up to, so only a flood meets it, and refused there it costs next to nothing.
//
// The counts are this process's. Several processes behind a load balancer would keep them in
// their shared store instead (Counts.allow is the one place that reads and writes them).

const minute = 60 * 1000;
const perMinute = {
  submitScore: 30, unlock: 60, leaderboard: 120, rename: 20, profile: 60, transferCode: 5, tickets: 10,
  redeemTransfer: 10, signUp: 20,
  // Asked before signing in, at every start and after every silence, so counted per address.
  server: 600,
  // A flood is logged once a minute for each caller and call, not once a call.
  floodLogged: 1,
};
// The gate's. A device sends its queue one call at a time, a few a second at most, and its
// bodies are rounds' records (a few KB; 47 KB for a 60 s round dragged all the way), so a
// session sends well under a megabyte in ten seconds; an address is shared by the players
// behind one network's router.
const perTenSeconds = {
  sessionCalls: 60, sessionBytes: 1024 * 1024, addressCalls: 3000, addressBytes: 64 * 1024 * 1024,
};
const message = 'too many calls: try again in a minute';

// Counts per fixed window: the current window's and the one before, weighted by how much of it
// still overlaps the last window's length (a sliding window in two numbers a key).
class Counts {
  constructor(length, limits) {
    this.length = length;
    this.limits = limits;
    this.start = 0;
    this.current = new Map();
    this.previous = new Map();
  }

  roll(now) {
    const start = now - (now % this.length);
    if (start === this.start) return;
    this.previous = start - this.start === this.length ? this.current : new Map();
    this.current = new Map();
    this.start = start;
  }

  // Counts amount (one call, or a body's bytes) of what by who, or returns false, counting
  // nothing, when that would pass the limit.
  allow(what, who, amount = 1, now = Date.now()) {
    const limit = this.limits[what];
    if (!limit) throw new Error('no limit for ' + what);
    this.roll(now);
    const key = what + '\u0000' + who;
    const overlap = 1 - (now - this.start) / this.length;
    const seen = (this.current.get(key) || 0) + (this.previous.get(key) || 0) * overlap;
    if (seen + amount > limit) return false;
    this.current.set(key, (this.current.get(key) || 0) + amount);
    return true;
  }
}

const minutes = new Counts(minute, perMinute);
const gate = new Counts(10 * 1000, perTenSeconds);

const allow = (what, who, amount, now) => minutes.allow(what, who, amount, now);

// Counts one call of what by who; throws the refusal when it is over the limit.
function take(what, who) {
  if (!allow(what, who)) throw new Parse.Error(Parse.Error.CONNECTION_FAILED, message);
}

module.exports = { allow, take, gate, perMinute, perTenSeconds, message };
