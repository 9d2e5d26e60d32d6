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
// One process keeps the counts in its memory; several behind the load balancer keep them in
// their shared Redis (useRedis), so a limit holds whichever process answers. Only the log's own
// once-a-minute (floodLogged) stays each process's, as each writes its own lines.

const minute = 60 * 1000;
const perMinute = {
  submitScore: 30, unlock: 60, leaderboard: 120, round: 30, rename: 20, profile: 60, transferCode: 5, tickets: 10, daily: 60,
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

// The same windows in Redis: one script checks and counts a request's budgets in one round
// trip, in order, stopping at the first one over (what it counted before that stays counted,
// as in Counts). KEYS are each budget's current and previous window; ARGV per budget: amount,
// limit, overlap, then the windows' length in ms.
const script = `
local length = tonumber(ARGV[#ARGV])
for i = 1, #KEYS / 2 do
  local amount, limit, overlap = tonumber(ARGV[3 * i - 2]), tonumber(ARGV[3 * i - 1]), tonumber(ARGV[3 * i])
  local seen = tonumber(redis.call('GET', KEYS[2 * i - 1]) or '0') + tonumber(redis.call('GET', KEYS[2 * i]) or '0') * overlap
  if seen + amount > limit then return 0 end
  redis.call('INCRBY', KEYS[2 * i - 1], amount)
  redis.call('PEXPIRE', KEYS[2 * i - 1], 2 * length)
end
return 1`;

class SharedCounts {
  constructor(client, length, limits) {
    this.client = client;
    this.length = length;
    this.limits = limits;
  }

  // checks: [what, who, amount]; resolves to whether all were allowed.
  async allowAll(checks, now = Date.now()) {
    const start = now - (now % this.length);
    const overlap = 1 - (now - start) / this.length;
    const keys = [];
    const args = [];
    for (const [what, who, amount = 1] of checks) {
      const limit = this.limits[what];
      if (!limit) throw new Error('no limit for ' + what);
      keys.push(`limit:${what}:${start}:${who}`, `limit:${what}:${start - this.length}:${who}`);
      args.push(String(amount), String(limit), String(overlap));
    }
    args.push(String(this.length));
    return (await this.client.eval(script, { keys, arguments: args })) === 1;
  }
}

// This process's counts, the same interface as the shared ones.
class LocalCounts {
  constructor(length, limits) {
    this.counts = new Counts(length, limits);
  }

  async allowAll(checks, now = Date.now()) {
    for (const [what, who, amount = 1] of checks) if (!this.counts.allow(what, who, amount, now)) return false;
    return true;
  }
}

const logged = new Counts(minute, { floodLogged: perMinute.floodLogged });
let minutes = new LocalCounts(minute, perMinute);
let gate = new LocalCounts(10 * 1000, perTenSeconds);

// From now on the counts are kept in Redis (a connected client of the redis package).
function useRedis(client) {
  minutes = new SharedCounts(client, minute, perMinute);
  gate = new SharedCounts(client, 10 * 1000, perTenSeconds);
}

// Whether this process logs a flood of who's now (once a minute).
const logOnce = (who, now) => logged.allow('floodLogged', who, 1, now);

// Counts one call of what by who; throws the refusal when it is over the limit.
async function take(what, who) {
  if (!(await minutes.allowAll([[what, who]]))) throw new Parse.Error(Parse.Error.CONNECTION_FAILED, message);
}

// The gate's budgets of one request, counted in order: [what, who, amount].
const allowGate = (checks, now) => gate.allowAll(checks, now);

module.exports = { take, allowGate, logOnce, useRedis, perMinute, perTenSeconds, message };
