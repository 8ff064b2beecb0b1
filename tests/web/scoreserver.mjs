// The build's score server on a free 127.0.0.1 port with a fresh SQLite file, and scores
// posted to it as the game posts them (with its shared values' defaults).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const kGameID = 'Cbx7Rq4';
const kVerifyOffset = 29581;
const kAddend = 37;

// The keyed encoding of the score client: ".n1.n2….-total", each n a byte's code plus the
// key's weight.
export function encodeText(text, key) {
  let weight = 0;
  for (const byte of Buffer.from(key, 'latin1')) weight += byte + kAddend;
  let out = '';
  let total = 0;
  for (const byte of Buffer.from(text, 'latin1')) {
    out += '.' + (byte + weight);
    total += byte + weight;
  }
  return out + '.-' + total;
}

export class ScoreServer {
  // `extra`: more command-line options.
  async start(extra = []) {
    this.folder = mkdtempSync(path.join(tmpdir(), 'cb-web-'));
    const program = path.join(process.env.CLATTERBOX_BIN ?? 'build/bin', 'scoreserver');
    this.process = spawn(program, ['--port', '0', '--db', path.join(this.folder, 'scores.db'), '--post-burst', '0',
                                   '--access-log', 'no', ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
    this.base = await new Promise((resolve, reject) => {
      let output = '';
      const timer = setTimeout(() => reject(new Error('scoreserver did not start')), 10000);
      this.process.once('exit', (code) => reject(new Error(`scoreserver ended with ${code}`)));
      this.process.stdout.on('data', (chunk) => {
        output += chunk;
        const found = /listening on (http:\/\/\S+\/)/.exec(output);
        if (found) {
          clearTimeout(timer);
          resolve(found[1]);
        }
      });
    });
    return this.base;
  }

  async stop() {
    if (this.process && this.process.exitCode === null) {
      const ended = new Promise((resolve) => this.process.once('exit', resolve));
      this.process.kill('SIGTERM');
      const timer = setTimeout(() => this.process.kill('SIGKILL'), 10000);
      await ended;
      clearTimeout(timer);
    }
    if (this.folder) rmSync(this.folder, { recursive: true, force: true });
  }

  async get(pathAndQuery, headers = {}) {
    return fetch(this.base + pathAndQuery.replace(/^\//, ''), { headers, signal: AbortSignal.timeout(15000) });
  }

  // Posts a score as the game does; `report` (optional) follows it as statistics pieces.
  // difficulty: 9 Easy, 8 Normal, 7 Crazy.
  async post({ name, email = 'player@example.org', country = 'Norway', points, difficulty, level = 5, transID,
               report }) {
    const scoreFields = {
      GameName: 'clatterbox', GameID: kGameID, TransID: transID,
      UserScore: encodeText(`${points}${difficulty}`, transID),
      UserNameVerify: encodeText(String(points + kVerifyOffset), transID),
      GameDifficulty: String(difficulty),
    };
    const posted = await this.get('update_blah.php?' + new URLSearchParams({
      ...scoreFields, UserName: name, UserEmail: email, UserCountry: country, GameLevel: String(level) }));
    if (posted.status !== 200) throw new Error(`post refused: ${posted.status} ${await posted.text()}`);
    for (let at = 0; report && at < report.length; at += 1000) {
      const piece = await this.get('update_blah.php?' + new URLSearchParams({
        ...scoreFields, stats: 'y', StatText: report.slice(at, at + 1000) }));
      if (piece.status !== 200) throw new Error(`statistics refused: ${piece.status} ${await piece.text()}`);
    }
  }
}
