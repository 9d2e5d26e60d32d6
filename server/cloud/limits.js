// How often a client may call each function, for Parse Server's rate limiter (its rateLimit
// option). Counted per session, so players behind one address do not share a budget; the
// transfer code is counted per address, since a guesser needs no account. A call over the limit
// is refused and changes nothing; the game keeps what it was sending and tries again later.
//
// Parse's own limiter skips calls from 127.0.0.1 unless told not to: the server runs behind a
// proxy on this machine or is tested on loopback, so every call counts.

const minute = 60 * 1000;
const perMinute = { submitScore: 30, unlock: 60, leaderboard: 120, rename: 20, profile: 60, transferCode: 5, tickets: 10 };

function rateLimits() {
  const limits = Object.entries(perMinute).map(([fn, count]) => ({
    requestPath: `/functions/${fn}`,
    requestTimeWindow: minute,
    requestCount: count,
    zone: 'session',
    includeInternalRequests: true,
    errorResponseMessage: 'too many calls: try again in a minute',
  }));
  limits.push({
    requestPath: '/functions/redeemTransfer',
    requestTimeWindow: minute,
    requestCount: 10,
    zone: 'ip',
    includeInternalRequests: true,
    errorResponseMessage: 'too many tries: wait a minute',
  });
  return limits;
}

module.exports = { rateLimits, perMinute };
