// Starts Parse Server for the game on 127.0.0.1 with the cloud functions of cloud/main.js.
//   DOLVE_DATABASE_URI=URI node index.js --data DIR --port PORT [--replayers DIR] [--public-url URL]
// The database's address holds its password, so it comes in the environment, which only the
// server's own user can read, rather than on the command line, which every user's ps shows.
// The replayers folder (DIR/replayers unless given) holds the game's builds whose rounds the
// server accepts, as <build name>/dolve (see cloud/replay.js).
// The master key is made at the first start and kept in DIR/master.key (readable by its owner
// only); it never leaves the server. Prints "dolve-server: ready at URL" when clients can call.

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const express = require('express');
const { ParseServer } = require('parse-server');
const replay = require('./cloud/replay');
const store = require('./cloud/store');
const { rateLimits } = require('./cloud/limits');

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
  const value = crypto.randomBytes(32).toString('hex');
  fs.writeFileSync(file, value + '\n', { mode: 0o600, flag: 'wx' });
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
  for (const name of ['_Session', '_Role', '_Installation']) {
    const have = await call('GET', name);
    if (have) await call('PUT', name, { className: name, classLevelPermissions: shut });
    else await call('POST', name, { className: name, classLevelPermissions: shut });
  }
  await store.prepare();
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
  store.connect(databaseURI);
  replay.setFolder(path.resolve(option('replayers', path.join(dataDir, 'replayers'))));

  const server = new ParseServer({
    appId,
    masterKey,
    databaseURI,
    serverURL,
    publicServerURL: publicURL,
    cloud: path.join(__dirname, 'cloud', 'main.js'),
    rateLimit: rateLimits(),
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
    logLevel: process.env.DOLVE_SERVER_LOG || 'error',
    logsFolder: path.join(dataDir, 'logs'),
    // Only a client's own calls: no push, no files, no live queries.
    fileUpload: { enableForPublic: false, enableForAnonymousUser: false, enableForAuthenticatedUser: false },
    pages: { enableRouter: false },
  });
  await server.start();

  const app = express();
  // A body is small JSON; a cut or bad one is refused by the JSON reader with 400.
  app.use('/parse', server.app);
  const listener = http.createServer(app);
  listener.keepAliveTimeout = 30 * 1000;
  await new Promise((resolve) => listener.listen(port, '127.0.0.1', resolve));
  // The schema goes through the server's own API, so it is set once the server listens.
  await ensureSchema(serverURL, appId, masterKey);
  console.log(`dolve-server: takes rounds of ${replay.acceptedBuilds().join(', ') || 'no build (no score can be kept)'}`);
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
