// Starts Parse Server for the game on 127.0.0.1 with the cloud functions of cloud/main.js.
//   DOLVE_DATABASE_URI=URI node index.js --data DIR --port PORT [--replayers DIR] [--public-url URL]
//     [--test-clock MS]
// The database's address holds its password, so it comes in the environment, which only the
// server's own user can read, rather than on the command line, which every user's ps shows.
// The replayers folder (DIR/replayers unless given) holds the game's builds whose rounds the
// server accepts, as <build name>/dolve (see cloud/replay.js); their leaderboards are the
// server's (cloud/rules.js).
// --test-clock is for tests alone: the server's clock, which names the day's board, starts at MS
// (ms since 1970) instead of the machine's time (cloud/clock.js).
// The master key is made at the first start and kept in DIR/master.key (readable by its owner
// only); it never leaves the server. Prints "dolve-server: ready at URL" when clients can call.

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const express = require('express');
const { ParseServer, RedisCacheAdapter } = require('parse-server');
const RestWrite = require('parse-server/lib/RestWrite');
const batch = require('parse-server/lib/batch');
const { SchemaController } = require('parse-server/lib/Controllers/SchemaController');
const { LoggerAdapter } = require('parse-server/lib/Adapters/Logger/LoggerAdapter');
const clock = require('./cloud/clock');
const limits = require('./cloud/limits');
const replay = require('./cloud/replay');
const rules = require('./cloud/rules');
const store = require('./cloud/store');

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  if (i >= 0 && i + 1 < process.argv.length) return process.argv[i + 1];
  if (fallback !== undefined) return fallback;
  console.error(`dolve-server: --${name} is needed`);
  process.exit(2);
}

// A secret made once and kept in the data folder.
function secret(dir, name) {
  const file = path.join(dir, name);
  try {
    return fs.readFileSync(file, 'utf8').trim();
  } catch (e) {
    if (e.code !== 'ENOENT') throw e;
  }
  // Written aside and linked into place, so that processes starting together all take the
  // one that was made first, whole.
  const value = crypto.randomBytes(32).toString('hex');
  const aside = `${file}.${process.pid}`;
  fs.writeFileSync(aside, value + '\n', { mode: 0o600 });
  try {
    fs.linkSync(aside, file);
  } catch (e) {
    if (e.code !== 'EEXIST') throw e;
    return fs.readFileSync(file, 'utf8').trim();
  } finally {
    fs.unlinkSync(aside);
  }
  return value;
}

const shut = { find: {}, count: {}, get: {}, create: {}, update: {}, delete: {}, addField: {}, protectedFields: {} };

// The classes and their fields; every one shut to clients.
const pointer = { type: 'Pointer', targetClass: '_User' };
const classes = {
  Score: { user: pointer, board: { type: 'String' }, value: { type: 'Number' }, key: { type: 'String' },
    week: { type: 'String' }, record: { type: 'Object' }, ticket: { type: 'String' } },
  Best: { user: pointer, board: { type: 'String' }, period: { type: 'String' }, value: { type: 'Number' },
    rankKey: { type: 'Number' }, reachedAt: { type: 'Date' } },
  Unlock: { user: pointer, achievement: { type: 'String' }, unlockedAt: { type: 'Date' } },
  Ticket: { user: pointer, seed: { type: 'Number' }, week: { type: 'String' }, expiresAt: { type: 'Date' },
    used: { type: 'Boolean' } },
  Daily: { day: { type: 'String' }, seed: { type: 'Number' } },
  Transfer: { code: { type: 'String' }, user: pointer, expiresAt: { type: 'Date' }, used: { type: 'Boolean' } },
};

// The schema through Parse's REST API with the master key, from this machine.
async function schemaCall(serverURL, appId, masterKey, method, name, body) {
  const r = await fetch(`${serverURL}/schemas/${name}`, {
    method,
    headers: { 'X-Parse-Application-Id': appId, 'X-Parse-Master-Key': masterKey, 'Content-Type': 'application/json' },
    body: body ? JSON.stringify(body) : undefined,
  });
  const j = await r.json();
  if (!r.ok && !(method === 'GET' && r.status === 400)) throw new Error(`schema ${method} ${name}: ${JSON.stringify(j)}`);
  return r.ok ? j : null;
}

async function ensureSchema(serverURL, appId, masterKey) {
  const call = (method, name, body) => schemaCall(serverURL, appId, masterKey, method, name, body);
  for (const [name, fields] of Object.entries(classes)) {
    const have = await call('GET', name);
    if (!have) {
      await call('POST', name, { className: name, fields, classLevelPermissions: shut });
    } else {
      const missing = Object.fromEntries(Object.entries(fields).filter(([f]) => !have.fields[f]));
      await call('PUT', name, { className: name, fields: missing, classLevelPermissions: shut });
    }
  }
  // Accounts are made by a client (an anonymous device account); nobody reads or changes one
  // directly, and the name is set by the server.
  const users = await call('GET', '_User');
  const userFields = users && users.fields.displayName ? {} : { displayName: { type: 'String' } };
  await call('PUT', '_User', { className: '_User', fields: userFields, classLevelPermissions: { ...shut, create: { '*': true } } });
  // Parse's own classes, with the fields it writes itself that it does not declare (a session's
  // restricted flag), since no field is added once the schema is set.
  const own = { _Session: { restricted: { type: 'Boolean' } }, _Role: {}, _Installation: {} };
  for (const [name, fields] of Object.entries(own)) {
    const have = await call('GET', name);
    const missing = Object.fromEntries(Object.entries(fields).filter(([f]) => !(have && have.fields[f])));
    if (have) await call('PUT', name, { className: name, fields: missing, classLevelPermissions: shut });
    else await call('POST', name, { className: name, fields, classLevelPermissions: shut });
  }
  await store.prepare();
}

// Sessions are made by the server alone, when a device signs up or takes a transfer code.
// Parse lets a signed-in client create a session row itself (POST /sessions, or _Session
// through /classes or a batch), storing any fields it sends as new columns, under the master
// key's rights: every such write, however it was routed, meets this check first.
const handleSession = RestWrite.prototype.handleSession;
RestWrite.prototype.handleSession = function guardedHandleSession(...args) {
  if (this.className === '_Session' && !this.auth.isMaster && !this.auth.isMaintenance)
    throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, 'sessions are made by signing in');
  return handleSession.apply(this, args);
};

// Once the server has set its classes, no column is ever added, by anyone: a field no class has
// is refused wherever a write would have added it.
let schemaSet = false;
const enforceFieldExists = SchemaController.prototype.enforceFieldExists;
SchemaController.prototype.enforceFieldExists = function lockedEnforceFieldExists(className, fieldName, type, ...rest) {
  const known = this.getExpectedType(className, fieldName.split('.')[0]);
  if (schemaSet && type && !known)
    throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, `${className} has no field ${fieldName.slice(0, 40)}`);
  return enforceFieldExists.call(this, className, fieldName, type, ...rest);
};

// The game sends each call alone. A batch would run many calls in one request (and Parse's
// batch router fails on some with an error 500): every batch, however its URL is spelt, is
// refused as the client's error.
batch.mountOnto = (router) => {
  router.route('POST', '/batch', () => {
    throw new Parse.Error(Parse.Error.INVALID_JSON, 'the server takes no batches: send each call alone');
  });
};

// How deep a client's JSON may nest: the game's calls nest three levels.
const maxDepth = 32;

function tooDeep(value) {
  const stack = [[value, 1]];
  while (stack.length) {
    const [v, depth] = stack.pop();
    if (v === null || typeof v !== 'object') continue;
    if (depth > maxDepth) return true;
    for (const child of Object.values(v)) if (child !== null && typeof child === 'object') stack.push([child, depth + 1]);
  }
  return false;
}

// The address a request comes from: the one a proxy on this machine passes on (the last
// address in X-Forwarded-For that is not this machine's), else the caller's, as Express reads
// it with 'trust proxy' set to 'loopback'.
function addressOf(req) {
  const loopback = (a) => /^(127\.|::1$|::ffff:127\.)/.test(a);
  let address = req.socket.remoteAddress || '';
  const hops = String(req.headers['x-forwarded-for'] || '').split(',').map((h) => h.trim()).filter(Boolean);
  while (loopback(address) && hops.length) address = hops.pop();
  return address;
}

const floodAnswer = Buffer.from(JSON.stringify({ code: 100, error: limits.message }));

// Before anything of a request is read, before even Express: its session's and its address's
// budgets for ten seconds (cloud/limits.js), so a flood is answered for next to nothing. The
// session is the header's (a token sent in the body is counted by its address alone); the
// body's size is what it says it is, and a body that does not say is not read.
async function gate(req, res) {
  const bytes = Number(req.headers['content-length'] || 0);
  const chunked = req.headers['transfer-encoding'] !== undefined;
  const token = req.headers['x-parse-session-token'];
  const session = typeof token === 'string' && token.length <= 100 ? token : null;
  const address = addressOf(req);
  const checks = [['addressCalls', address], ['addressBytes', address, bytes]];
  if (session) checks.push(['sessionCalls', session], ['sessionBytes', session, bytes]);
  const ok = !chunked && Number.isSafeInteger(bytes) && (await limits.allowGate(checks));
  if (ok) return true;
  const who = session ? 'a session from ' + address : 'address ' + address;
  if (limits.logOnce('gate ' + who)) console.log(`dolve-server: refused calls of ${who}: over its budget`);
  const headers = { 'Content-Type': 'application/json', 'Content-Length': floodAnswer.length };
  // A large body is left unread: the connection goes with it, once the answer is out.
  const unread = chunked || bytes > 16 * 1024;
  if (unread) headers.Connection = 'close';
  res.writeHead(chunked ? 411 : 400, headers);
  res.end(floodAnswer, () => unread && req.socket.destroy());
  return false;
}

// Parse's log, one line an entry: no request, no parameters, no stack. A client's error (a
// refusal) is logged by the cloud code, in a line that says what and why; only the server's own
// errors are logged here.
class OneLineLogger extends LoggerAdapter {
  log(level, message, meta) {
    if (!['error', 'warn'].includes(level)) return;
    if (meta instanceof Parse.Error && meta.code !== Parse.Error.INTERNAL_SERVER_ERROR) return;
    const detail = meta && meta.message ? ': ' + meta.message : '';
    const line = `${level}: ${message}${detail}`.replace(/[^\x20-\x7e]/g, ' ').slice(0, 240);
    process.stdout.write(`dolve-server: ${line}\n`);
  }
}

// Every body is read here first, as Parse would read it (JSON, whatever its type), so that a
// bad one is the client's error (400) and never reaches code that would fail on it.
function readBody() {
  const json = express.json({ type: () => true, limit: '320kb' });
  return [json, (req, res, next) => {
    if (req.body !== undefined && tooDeep(req.body)) {
      res.status(400).json({ code: Parse.Error.INVALID_JSON, error: `the body nests deeper than ${maxDepth}` });
      return;
    }
    next();
  }, (err, req, res, next) => {
    if (!err) return next();
    const status = err.status >= 400 && err.status < 500 ? err.status : 400;
    res.status(status).json({ code: Parse.Error.INVALID_JSON, error: 'the body is not JSON the server reads' });
  }];
}

async function main() {
  const dataDir = option('data');
  const port = Number(option('port'));
  const databaseURI = process.env.DOLVE_DATABASE_URI;
  if (!databaseURI) {
    console.error('dolve-server: DOLVE_DATABASE_URI is needed');
    process.exit(2);
  }
  delete process.env.DOLVE_DATABASE_URI;
  fs.mkdirSync(dataDir, { recursive: true });
  const masterKey = secret(dataDir, 'master.key');
  const appId = 'dolve';
  const serverURL = `http://127.0.0.1:${port}/parse`;
  // The address players are given, where a web server in front carries https to this one.
  const publicURL = option('public-url', serverURL);
  const testClock = option('test-clock', '');
  if (testClock !== '') {
    if (!/^\d{1,15}$/.test(testClock)) {
      console.error('dolve-server: --test-clock takes ms since 1970');
      process.exit(2);
    }
    clock.setStart(Number(testClock));
    console.log(`dolve-server: a test's clock, started at ${new Date(clock.now()).toISOString()}`);
  }
  // Each process's share of PostgreSQL's connections: Parse's own pool and the game's queries'.
  const pool = Math.max(2, Number(process.env.DOLVE_DATABASE_POOL || 30));
  const queries = Math.ceil((pool * 2) / 3);
  store.connect(databaseURI, queries);
  // Several processes behind the balancer share their limits and Parse's cache (a session's
  // account, for five seconds, as Parse keeps it in one process) in Redis, on its socket: a
  // session ended in one process is ended in all. The cache has a database of its own, as
  // Parse may empty it whole.
  let cacheAdapter;
  if (process.env.DOLVE_REDIS_SOCKET) {
    const redis = require('redis');
    const socket = { path: process.env.DOLVE_REDIS_SOCKET };
    cacheAdapter = new RedisCacheAdapter({ socket, database: 1 }, 5000);
    const client = redis.createClient({ socket });
    client.on('error', (e) => console.log('dolve-server: error: redis: ' + String(e && e.message).slice(0, 160)));
    await client.connect();
    limits.useRedis(client);
  }
  replay.setFolder(path.resolve(option('replayers', path.join(dataDir, 'replayers'))));
  // The leaderboards are those of the builds it replays, each build saying its own.
  for (const build of replay.acceptedBuilds()) {
    const said = replay.boardsOf(build);
    if (said) rules.takeBoards(said);
    else console.error(`dolve-server: build ${build} does not say its leaderboards (dolve --boards); it opens none`);
  }

  const server = new ParseServer({
    appId,
    masterKey,
    // Parse's pool is sized by the address's max.
    databaseURI: `${databaseURI}${databaseURI.includes('?') ? '&' : '?'}max=${pool - queries}`,
    serverURL,
    publicServerURL: publicURL,
    cacheAdapter,
    cloud: path.join(__dirname, 'cloud', 'main.js'),
    // Calls a minute are counted by the cloud code (cloud/limits.js), where the call has been
    // routed; the address is the one the proxy on this machine saw.
    trustProxy: 'loopback',
    allowClientClassCreation: false,
    enforcePrivateUsers: true,
    enableAnonymousUsers: true,
    // The device accounts' sessions last a year; a client that finds its session gone signs
    // up again.
    sessionLength: 365 * 24 * 3600,
    maxLimit: 100,
    // A score's round record is at most 256 KiB of text.
    maxUploadSize: '320kb',
    mountPlayground: false,
    mountGraphQL: false,
    // Parse's output goes to standard output, which the one who started the server reads (the
    // journal, or a rotated file): no log file of its own. A refused call is logged by the cloud
    // code in one line; Parse would log each with its whole input.
    logLevel: process.env.DOLVE_SERVER_LOG || 'error',
    loggerAdapter: new OneLineLogger(),
    logsFolder: null,
    logLevels: { cloudFunctionError: 'silent', cloudFunctionSuccess: 'silent', triggerAfter: 'silent',
      triggerBeforeError: 'silent', triggerBeforeSuccess: 'silent' },
    // Only a client's own calls: no push, no files, no live queries.
    fileUpload: { enableForPublic: false, enableForAnonymousUser: false, enableForAuthenticatedUser: false },
    pages: { enableRouter: false },
  });
  // Processes started together (systemd starts every instance at once) set up the database one
  // at a time: Parse's own tables as it starts, then the game's schema.
  let listener;
  await store.exclusively(async () => {
    await server.start();

    const app = express();
    app.set('trust proxy', 'loopback');
    // A body is small JSON; a cut, bad or too deep one is refused with 400.
    app.use('/parse', ...readBody(), server.app);
    // A request waits unread while its budgets are counted (in Redis, one round trip).
    listener = http.createServer((req, res) => {
      gate(req, res).then((ok) => ok && app(req, res), (e) => {
        console.log('dolve-server: error: the limits could not be counted: ' + String(e && e.message).slice(0, 160));
        res.writeHead(503, { 'Content-Type': 'application/json', Connection: 'close' });
        res.end(JSON.stringify({ code: Parse.Error.INTERNAL_SERVER_ERROR, error: 'the server is busy: try again' }));
      });
    });
    listener.keepAliveTimeout = 30 * 1000;
    await new Promise((resolve) => listener.listen(port, '127.0.0.1', resolve));
    // The schema goes through the server's own API, so it is set once the server listens.
    await ensureSchema(serverURL, appId, masterKey);
  });
  schemaSet = true;
  console.log(`dolve-server: takes rounds of ${replay.acceptedBuilds().join(', ') || 'no build (no score can be kept)'}`);
  console.log(`dolve-server: leaderboards ${Object.keys(rules.boards).join(', ') || 'none'}`);
  if (publicURL !== serverURL) console.log(`dolve-server: players reach it at ${publicURL}`);
  console.log(`dolve-server: ready at ${serverURL}`);
  const stop = () => {
    listener.close();
    replay.stopAll();
    server.handleShutdown().finally(() => process.exit(0));
    setTimeout(() => process.exit(0), 3000).unref();
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((e) => {
  console.error('dolve-server: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
