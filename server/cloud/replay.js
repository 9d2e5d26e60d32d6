// A score is checked by playing its round again with the game's own headless build, the very
// build that played it: `dolve --verify -` reads one record a line and answers one JSON verdict
// a line. The builds the server accepts sit in the replayers folder as <build name>/dolve (a
// build tree or an installed one, with its assets), the name being what `dolve --version`
// prints.
//
// Each build gets a pool of long-lived processes, as many as the machine has cores for
// (starting one costs about ten replays), and each process holds one record at a time, so a
// record that kills its process takes nobody else's with it. Records wait in one queue per
// account, served in turn: an account that sends many waits behind its own, not everyone
// else's. The queues are what a process behind a load balancer would share (each account's
// turn), and the pool is per machine.

const { execFileSync, spawn } = require('child_process');
const { EventEmitter } = require('events');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { PassThrough } = require('stream');

// The longest record kept. A timed round with a finger moving at every frame, at fractional
// points, writes 47 KB in 60 s, 55 KB extended to 70 s; this leaves room beyond that, and a
// record past it is refused before it costs a replay.
const maxRecordChars = 128 * 1024;
// A 60 s round replays in a few ms; a replay this long means a stuck or overloaded replayer.
const replayTimeoutMs = 5000;
// One account's records waiting at once: a device sends its queue one call at a time, so a few
// devices of one account never come near it.
const maxWaitingPerAccount = 8;
// All records waiting, whatever their account, and their characters: beyond these the server is
// overloaded and says so (the records are held in memory while they wait).
const maxWaiting = 2000;
const maxWaitingChars = 64 * 1024 * 1024;
// A record that stops a replayer is tried once more on a fresh one (the first stop may have
// been something else's doing); stopping that one too, it is refused as no record.
const maxTries = 2;

let folder = null;
const poolSize = defaultPoolSize();
const spawner = process.env.DOLVE_REPLAY_SOCKET ? socketSpawner(process.env.DOLVE_REPLAY_SOCKET) : childSpawner;
const pools = new Map();

function defaultPoolSize() {
  const wanted = Number(process.env.DOLVE_REPLAYERS);
  if (Number.isInteger(wanted) && wanted > 0) return Math.min(wanted, 64);
  // One core is left to Node and PostgreSQL.
  return Math.max(1, Math.min(32, os.availableParallelism() - 1));
}

function setFolder(dir) {
  folder = dir;
}

// How a replayer process is started: spawner(binary, build) gives {stdin, stdout, kill(),
// on('exit'), on('error')}.
function childSpawner(binary) {
  // No shell and no inherited environment: the process gets only its fixed arguments, and
  // the records on its standard input.
  return spawn(binary, ['--verify', '-'], { stdio: ['pipe', 'pipe', 'ignore'], env: {}, cwd: path.dirname(binary) });
}

// Run as root, the replayers run as a user of their own, which this process cannot become: the
// one who started the server starts each on a connection of its socket (server/cluster.py),
// which is then the replayer's standard input and output. The answer's first line is its
// process id, for kill().
function socketSpawner(socketPath) {
  return (binary, build) => {
    const proc = new EventEmitter();
    const conn = net.createConnection(socketPath);
    let pid = null;
    let head = '';
    const pending = [];
    proc.stdout = new PassThrough();
    proc.stdin = new EventEmitter();
    proc.stdin.write = (text) => (pid === null ? pending.push(text) : conn.write(text));
    conn.setEncoding('utf8');
    conn.on('data', (chunk) => {
      if (pid !== null) return proc.stdout.write(chunk);
      head += chunk;
      const i = head.indexOf('\n');
      if (i < 0) return undefined;
      pid = Number(head.slice(0, i));
      if (head.length > i + 1) proc.stdout.write(head.slice(i + 1));
      for (const text of pending.splice(0)) conn.write(text);
      return undefined;
    });
    conn.on('error', () => {});
    conn.on('close', () => proc.emit('exit'));
    proc.kill = () => {
      conn.destroy();
      if (pid === null) return;
      const killer = net.createConnection(socketPath);
      killer.on('error', () => {});
      killer.end(`kill ${pid}\n`);
    };
    conn.write(build + '\n');
    return proc;
  };
}


// Thrown for what is the server's fault, not the record's: the client keeps the score and
// sends it again later.
class Unavailable extends Error {}

// The build a record names, from its header ("DR", its format, then the name as a varint length
// and its bytes: the same in every format, so that the build can say which formats it reads), or
// null when the text has no such header.
function buildOf(text) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9_-]+$/.test(text)) return null;
  const head = Buffer.from(text.slice(0, 160), 'base64url');
  if (head.length < 4 || head[0] !== 0x44 || head[1] !== 0x52 || head[2] < 1) return null;
  const length = head[3];
  if (length === 0 || length > 100 || head.length < 4 + length) return null;
  const name = head.subarray(4, 4 + length).toString('latin1');
  return /^[A-Za-z0-9.+_-]+$/.test(name) ? name : null;
}

// The builds this server accepts. The record only picks among these names; no part of it
// ever becomes a path.
function acceptedBuilds() {
  if (!folder) return [];
  try {
    return fs.readdirSync(folder).filter((name) => {
      try {
        fs.accessSync(path.join(folder, name, 'dolve'), fs.constants.X_OK);
        return true;
      } catch {
        return false;
      }
    });
  } catch {
    return [];
  }
}

// The boards a build plays, as `dolve --boards` prints them: { id: { mode, min, max } }, or null
// when the build says nothing usable (it is then still replayed, but opens no board). The build
// reads nothing from outside for this, so it runs as the server's own user, once per start.
function boardsOf(build) {
  const binary = path.join(folder, build, 'dolve');
  let said;
  try {
    const out = execFileSync(binary, ['--boards'], { env: {}, cwd: path.dirname(binary), timeout: replayTimeoutMs,
      maxBuffer: 64 * 1024, stdio: ['ignore', 'pipe', 'ignore'] });
    said = JSON.parse(out.toString('utf8'));
  } catch {
    return null;
  }
  if (said === null || typeof said !== 'object' || Array.isArray(said)) return null;
  const boards = {};
  for (const [id, b] of Object.entries(said)) {
    if (!/^[A-Za-z0-9_-]{1,64}$/.test(id) || b === null || typeof b !== 'object' || typeof b.mode !== 'string' ||
        !Number.isSafeInteger(b.min) || !Number.isSafeInteger(b.max) || b.min > b.max) return null;
    boards[id] = { mode: b.mode, min: b.min, max: b.max };
  }
  return boards;
}

// One process, one record at a time.
class Replayer {
  constructor(pool) {
    this.pool = pool;
    this.proc = null;
    this.job = null;
    this.timer = null;
    this.buffer = '';
  }

  start() {
    const proc = spawner(this.pool.binary, this.pool.build);
    this.proc = proc;
    this.buffer = '';
    proc.stdout.setEncoding('utf8');
    proc.stdout.on('data', (chunk) => {
      if (proc !== this.proc) return;
      this.buffer += chunk;
      const i = this.buffer.indexOf('\n');
      if (i < 0) {
        // A verdict is a few hundred characters; a process that says more is not a replayer.
        if (this.buffer.length > 64 * 1024) this.lost(proc, 'the replayer said something that is not a verdict');
        return;
      }
      const line = this.buffer.slice(0, i);
      const more = this.buffer.length > i + 1;
      this.buffer = '';
      this.answered(line);
      // One record, one line: a process that said more is out of step with its records.
      if (more) this.lost(proc, 'the replayer said more than one verdict');
    });
    proc.stdin.on('error', () => {});
    proc.on('error', () => this.lost(proc, 'the replayer could not start'));
    proc.on('exit', () => this.lost(proc, 'the replayer stopped'));
  }

  run(job) {
    if (!this.proc) this.start();
    this.job = job;
    job.tries += 1;
    this.timer = setTimeout(() => {
      // Stuck: this record is refused as unavailable and the process replaced.
      const proc = this.proc;
      this.finish();
      job.fail(new Unavailable('the replay took too long'));
      this.kill(proc);
      this.pool.next(this);
    }, replayTimeoutMs);
    this.proc.stdin.write(job.text + '\n');
  }

  finish() {
    clearTimeout(this.timer);
    this.timer = null;
    this.job = null;
  }

  answered(line) {
    const job = this.job;
    if (!job) return;
    this.finish();
    let verdict = null;
    try {
      verdict = JSON.parse(line);
    } catch {
      verdict = null;
    }
    if (verdict && typeof verdict === 'object' && typeof verdict.accepted === 'boolean') job.answer(verdict);
    else job.fail(new Unavailable('the replayer said something that is not a verdict'));
    this.pool.next(this);
  }

  // The process ended, could not start or misbehaved: only the record it held is affected.
  lost(proc, why) {
    if (proc !== this.proc) return;
    this.kill(proc);
    const job = this.job;
    this.finish();
    if (job) {
      if (why === 'the replayer stopped' && job.tries >= maxTries) {
        job.answer({ accepted: false, error: 'the record stops the replayer' });
      } else if (job.tries < maxTries) {
        this.pool.retry(job);
      } else {
        job.fail(new Unavailable(why));
      }
    }
    this.pool.next(this);
  }

  kill(proc) {
    if (proc !== this.proc || !proc) return;
    this.proc = null;
    proc.kill('SIGKILL');
  }

  stop() {
    if (this.proc) this.proc.kill('SIGTERM');
    this.proc = null;
    clearTimeout(this.timer);
  }
}

// The processes of one build, and the records waiting for them, per account.
class Pool {
  constructor(binary, build, size) {
    this.binary = binary;
    this.build = build;
    this.idle = [];
    this.all = [];
    for (let i = 0; i < size; ++i) {
      const r = new Replayer(this);
      this.all.push(r);
      this.idle.push(r);
    }
    this.queues = new Map(); // account -> records waiting, oldest first; in the order of their turns
    this.waiting = 0;
    this.waitingChars = 0;
  }

  verify(text, account) {
    const queue = this.queues.get(account);
    if (queue && queue.length >= maxWaitingPerAccount)
      return Promise.reject(new Unavailable('too many of this account\'s rounds are waiting'));
    if (this.waiting >= maxWaiting || this.waitingChars + text.length > maxWaitingChars)
      return Promise.reject(new Unavailable('too many records are waiting'));
    return new Promise((resolve, reject) => {
      this.enqueue({ text, account, tries: 0, answer: resolve, fail: reject });
    });
  }

  enqueue(job, first = false) {
    let queue = this.queues.get(job.account);
    if (!queue) {
      queue = [];
      this.queues.set(job.account, queue);
    }
    if (first) queue.unshift(job);
    else queue.push(job);
    this.waiting += 1;
    this.waitingChars += job.text.length;
    const idle = this.idle.pop();
    if (idle) this.next(idle);
  }

  retry(job) {
    this.enqueue(job, true);
  }

  // The next account in turn gives its oldest record to this free replayer.
  next(replayer) {
    if (replayer.job) return;
    const turn = this.queues.entries().next();
    if (turn.done) {
      if (!this.idle.includes(replayer)) this.idle.push(replayer);
      return;
    }
    const [account, queue] = turn.value;
    const job = queue.shift();
    this.waiting -= 1;
    this.waitingChars -= job.text.length;
    // The account goes to the back of the line, with what it has left.
    this.queues.delete(account);
    if (queue.length) this.queues.set(account, queue);
    const at = this.idle.indexOf(replayer);
    if (at >= 0) this.idle.splice(at, 1);
    replayer.run(job);
  }

  stop() {
    for (const r of this.all) r.stop();
  }
}

// Plays the record again, in account's turn: the replayer's verdict ({accepted, error, build,
// mode, score, ...}), or a refusal when no accepted build can play it. Throws Unavailable when
// no replayer could give a verdict.
async function replay(text, account) {
  if (typeof text !== 'string' || text.length === 0) return { accepted: false, error: 'the score has no record of its round' };
  if (text.length > maxRecordChars) return { accepted: false, error: 'the record is longer than any round' };
  const build = buildOf(text);
  if (!build) return { accepted: false, error: 'the record is not a round\'s record' };
  if (!acceptedBuilds().includes(build)) return { accepted: false, error: `this server does not take rounds of build ${build}` };
  let pool = pools.get(build);
  if (!pool) {
    pool = new Pool(path.join(folder, build, 'dolve'), build, poolSize);
    pools.set(build, pool);
  }
  return pool.verify(text, account);
}

function stopAll() {
  for (const p of pools.values()) p.stop();
  pools.clear();
}

module.exports = {
  setFolder, replay, buildOf, acceptedBuilds, boardsOf, stopAll, Unavailable, maxRecordChars,
};
