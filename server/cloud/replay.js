// A score is checked by playing its round again with the game's own headless build, the very
// build that played it: `dolve --verify -` reads one record a line and answers one JSON verdict
// a line. The builds the server accepts sit in the replayers folder as <build name>/dolve (a
// build tree or an installed one, with its assets), the name being what `dolve --version`
// prints. Each build gets one long-lived process: starting one costs about ten replays.

const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

// As the game reads them (app/round_record.h): a longer text is no record.
const maxRecordChars = 256 * 1024;
// A 60 s round replays in a few ms; a replay this long means a stuck or overloaded replayer.
const replayTimeoutMs = 5000;
// Records waiting for one build's replayer beyond this are turned away (try again later).
const maxWaiting = 500;

let folder = null;
const replayers = new Map();

function setFolder(dir) {
  folder = dir;
}

// Thrown for what is the server's fault, not the record's: the client keeps the score and
// sends it again later.
class Unavailable extends Error {}

// The build a record names, from its header ("DR", its format, then the name as a varint length
// and its bytes), or null when the text has no such header.
function buildOf(text) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9_-]+$/.test(text)) return null;
  const head = Buffer.from(text.slice(0, 160), 'base64url');
  if (head.length < 4 || head[0] !== 0x44 || head[1] !== 0x52 || head[2] !== 2) return null;
  const length = head[3];
  if (length === 0 || length > 100 || head.length < 4 + length) return null;
  return head.subarray(4, 4 + length).toString('latin1');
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

class Replayer {
  constructor(binary) {
    this.binary = binary;
    this.proc = null;
    this.waiting = []; // in the order they were written; each answered by the next line
    this.buffer = '';
  }

  start() {
    // No shell and no inherited environment: the process gets only its fixed arguments, and
    // the records on its standard input.
    const proc = spawn(this.binary, ['--verify', '-'], {
      stdio: ['pipe', 'pipe', 'ignore'], env: {}, cwd: path.dirname(this.binary),
    });
    proc.stdout.setEncoding('utf8');
    proc.stdout.on('data', (chunk) => {
      if (proc !== this.proc) return;
      this.buffer += chunk;
      for (let i; (i = this.buffer.indexOf('\n')) >= 0;) {
        const line = this.buffer.slice(0, i);
        this.buffer = this.buffer.slice(i + 1);
        const next = this.waiting.shift();
        if (next) next.answer(line);
        this.armHead();
      }
    });
    proc.stdin.on('error', () => {});
    proc.on('error', () => this.stopped(proc));
    proc.on('exit', () => this.stopped(proc));
    this.proc = proc;
    this.buffer = '';
  }

  // The process ended (or could not start): what it still owed is tried on a fresh one once,
  // then refused as unavailable.
  stopped(proc) {
    if (proc !== this.proc) return;
    this.proc = null;
    const owed = this.waiting;
    this.waiting = [];
    for (const w of owed) {
      clearTimeout(w.timer);
      if (w.tries < 2) this.send(w);
      else w.fail(new Unavailable('the replayer stopped'));
    }
  }

  // Only the record being replayed runs against the clock; the others wait their turn.
  armHead() {
    const head = this.waiting[0];
    if (!head || head.timer) return;
    head.timer = setTimeout(() => {
      // Stuck: this record is refused as unavailable, the process replaced, the rest re-sent.
      this.waiting.shift();
      head.fail(new Unavailable('the replay took too long'));
      const proc = this.proc;
      this.proc = null;
      const rest = this.waiting;
      this.waiting = [];
      if (proc) proc.kill('SIGKILL');
      for (const w of rest) {
        clearTimeout(w.timer);
        w.timer = null;
        this.send(w);
      }
    }, replayTimeoutMs);
  }

  send(w) {
    if (!this.proc) this.start();
    w.tries += 1;
    w.timer = null;
    this.waiting.push(w);
    this.proc.stdin.write(w.text + '\n');
    this.armHead();
  }

  verify(text) {
    if (this.waiting.length >= maxWaiting) return Promise.reject(new Unavailable('too many records are waiting'));
    return new Promise((resolve, reject) => {
      const w = {
        text,
        tries: 0,
        timer: null,
        answer: (line) => {
          clearTimeout(w.timer);
          try {
            resolve(JSON.parse(line));
          } catch {
            reject(new Unavailable('the replayer said something that is not a verdict'));
          }
        },
        fail: (e) => {
          clearTimeout(w.timer);
          reject(e);
        },
      };
      this.send(w);
    });
  }

  stop() {
    if (this.proc) this.proc.kill('SIGTERM');
    this.proc = null;
  }
}

// Plays the record again: the replayer's verdict ({accepted, error, build, mode, score, ...}),
// or a refusal when no accepted build can play it. Throws Unavailable when the replayer failed.
async function replay(text) {
  if (typeof text !== 'string' || text.length === 0) return { accepted: false, error: 'the score has no record of its round' };
  if (text.length > maxRecordChars) return { accepted: false, error: 'the record is longer than any round' };
  const build = buildOf(text);
  if (!build) return { accepted: false, error: 'the record is not a round\'s record' };
  if (!acceptedBuilds().includes(build)) return { accepted: false, error: `this server does not take rounds of build ${build}` };
  let r = replayers.get(build);
  if (!r) {
    r = new Replayer(path.join(folder, build, 'dolve'));
    replayers.set(build, r);
  }
  return r.verify(text);
}

function stopAll() {
  for (const r of replayers.values()) r.stop();
  replayers.clear();
}

module.exports = { setFolder, replay, buildOf, acceptedBuilds, stopAll, Unavailable, maxRecordChars };
