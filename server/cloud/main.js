// The only calls a client can make: submitScore, unlock, leaderboard, rename, profile,
// transferCode and redeemTransfer. Every class is shut to clients by its class-level
// permissions, so these functions, with the master connection, are the one way in; each checks
// its input first and changes nothing when it refuses.

const crypto = require('crypto');
const rules = require('./rules');
const store = require('./store');

const fail = (why) => {
  throw new Parse.Error(Parse.Error.VALIDATION_ERROR, why);
};

// Every function but redeemTransfer needs a signed-in player; how often each may be called is
// set in limits.js, for Parse's rate limiter.
const signedIn = () => ({ requireUser: true });

// Checks a submission must pass besides its bounds; a check may look at the round's record when
// one comes with it. Each gets the parameters and the board, and returns an error or null.
const submissionChecks = [
  (params) => {
    if (params.record === undefined) return null;
    const r = params.record;
    if (r === null || typeof r !== 'object' || Array.isArray(r)) return 'the record must be an object';
    if (JSON.stringify(r).length > 64 * 1024) return 'the record is too long';
    return null;
  },
];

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

Parse.Cloud.define('submitScore', async (req) => {
  const { board, value, key } = req.params;
  const checked = rules.checkScore(board, value);
  if (checked.error) fail(checked.error);
  if (typeof key !== 'string' || !keyPattern.test(key)) fail('the submission needs a key of 8 to 64 letters, digits, - or _');
  for (const check of submissionChecks) {
    const why = await check(req.params, checked.board);
    if (why) fail(why);
  }
  const r = await store.submitScore({
    user: req.user.id, board, value, key, week: rules.weekOf(Date.now()), record: req.params.record,
  });
  return { accepted: true, ...r };
}, signedIn());

Parse.Cloud.define('unlock', async (req) => {
  const { id } = req.params;
  if (typeof id !== 'string' || !rules.achievements.has(id)) fail('unknown achievement');
  return { unlocked: true, ...(await store.unlock(req.user.id, id)) };
}, signedIn());

Parse.Cloud.define('leaderboard', async (req) => {
  const { board, scope } = req.params;
  if (!rules.boards[board]) fail('unknown leaderboard');
  if (scope !== 'all' && scope !== 'week') fail('scope is all or week');
  const period = scope === 'all' ? 'all' : rules.weekOf(Date.now());
  return { board, scope, period, ...(await store.leaderboard(req.user.id, board, period)) };
}, signedIn());

Parse.Cloud.define('rename', async (req) => {
  const why = rules.checkName(req.params.name);
  if (why) fail(why);
  const name = req.params.name.trim();
  await store.rename(req.user.id, name);
  return { name };
}, signedIn());

Parse.Cloud.define('profile', async (req) => store.profile(req.user.id), signedIn());

Parse.Cloud.define('transferCode', async (req) => store.makeTransferCode(req.user.id), signedIn());

// Signs this device in to the account that made the code: a new session of that account.
Parse.Cloud.define('redeemTransfer', async (req) => {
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
});

// Every new account gets a neutral name; a client cannot choose it here (rename checks it).
Parse.Cloud.beforeSave(Parse.User, (req) => {
  if (req.master) return;
  if (req.original) fail('accounts change only through the game\'s calls');
  const digits = String(crypto.randomInt(0, 10000)).padStart(4, '0');
  req.object.set('displayName', 'Player' + digits);
  for (const field of Object.keys(req.object.attributes))
    if (!['displayName', 'authData', 'username', 'ACL', 'sessionToken'].includes(field)) req.object.unset(field);
});
