// Debian's headless Chromium, started with an empty profile and no network of its own, and
// one of its tabs driven through the DevTools protocol over a WebSocket.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import WebSocket from 'ws';

const kProgram = process.env.CLATTERBOX_CHROMIUM ?? '/usr/bin/chromium';
const kWaitMs = 15000;

function deadline(what, ms = kWaitMs) {
  let timer;
  const promise = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), ms);
  });
  return { promise, cancel: () => clearTimeout(timer) };
}

async function within(what, promise, ms = kWaitMs) {
  const limit = deadline(what, ms);
  try {
    return await Promise.race([promise, limit.promise]);
  } finally {
    limit.cancel();
  }
}

export class Chromium {
  async start() {
    if (!existsSync(kProgram)) throw new Error(`${kProgram} is not installed: run scripts/setup`);
    this.profile = mkdtempSync(path.join(tmpdir(), 'cb-chromium-'));
    this.process = spawn(kProgram, [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-extensions', '--mute-audio', `--user-data-dir=${this.profile}`,
      '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0', '--window-size=1024,768', 'about:blank',
    ], { stdio: 'ignore', detached: true });
    const portFile = path.join(this.profile, 'DevToolsActivePort');
    const started = Date.now();
    while (!existsSync(portFile) || readFileSync(portFile, 'utf8').split('\n').length < 2) {
      if (this.process.exitCode !== null) throw new Error(`chromium ended with ${this.process.exitCode}`);
      if (Date.now() - started > kWaitMs) throw new Error('chromium did not open its DevTools port');
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    this.port = Number(readFileSync(portFile, 'utf8').split('\n')[0]);
  }

  // A new tab.
  async newTab() {
    const reply = await fetch(`http://127.0.0.1:${this.port}/json/new?about:blank`,
                              { method: 'PUT', signal: AbortSignal.timeout(kWaitMs) });
    const target = await reply.json();
    const tab = new Tab(target.webSocketDebuggerUrl);
    await tab.open();
    return tab;
  }

  // Ends the browser with every helper process it started (its own process group).
  async stop() {
    if (this.process && this.process.exitCode === null) {
      const ended = new Promise((resolve) => this.process.once('exit', resolve));
      process.kill(-this.process.pid, 'SIGTERM');
      await within('chromium to end', ended).catch(() => process.kill(-this.process.pid, 'SIGKILL'));
    }
    try {
      process.kill(-this.process.pid, 'SIGKILL');  // a helper that outlived the browser
    } catch {}
    try {
      if (this.profile) rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (error) {
      console.warn(`the browser's profile stays: ${error.message}`);
    }
  }
}

// Key presses as a keyboard makes them.
const kKeys = {
  Tab: { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 },
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
};

export class Tab {
  constructor(url) {
    this.url = url;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = new Set();
  }

  async open() {
    this.socket = new WebSocket(this.url, { perMessageDeflate: false });
    await within('the DevTools socket', new Promise((resolve, reject) => {
      this.socket.once('open', resolve);
      this.socket.once('error', reject);
    }));
    // A tab or browser that is gone fails what waits for it at once, and all that follows.
    this.socket.on('close', () => {
      this.closed = true;
      for (const { reject } of this.waiting.values()) reject(new Error('the DevTools socket closed'));
      this.waiting.clear();
    });
    this.socket.on('message', (data) => {
      const message = JSON.parse(data);
      if (message.id && this.waiting.has(message.id)) {
        const { resolve, reject } = this.waiting.get(message.id);
        this.waiting.delete(message.id);
        if (message.error) reject(new Error(`${message.error.message} (${message.error.code})`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    });
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    // Headless has no window to hold the focus; the page acts as if it had it.
    await this.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  }

  send(method, params = {}) {
    if (this.closed) return Promise.reject(new Error(`${method}: the DevTools socket is closed`));
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return within(method, new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject })));
  }

  // The next event named `method` for which `accept` holds.
  event(method, accept = () => true) {
    return within(method, new Promise((resolve) => {
      const listener = (message) => {
        if (message.method === method && accept(message.params)) {
          this.listeners.delete(listener);
          resolve(message.params);
        }
      };
      this.listeners.add(listener);
    }));
  }

  // Loads the address and waits for its load event.
  async navigate(url) {
    const loaded = this.event('Page.loadEventFired');
    const reply = await this.send('Page.navigate', { url });
    if (reply.errorText) throw new Error(`${url}: ${reply.errorText}`);
    await loaded;
  }

  // The value of a JavaScript expression in the page (awaited when it is a promise).
  async evaluate(expression) {
    const reply = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (reply.exceptionDetails)
      throw new Error(`${expression.slice(0, 80)}: ${reply.exceptionDetails.exception?.description ?? reply.exceptionDetails.text}`);
    return reply.result.value;
  }

  async press(name) {
    const key = kKeys[name];
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key, text: undefined });
  }

  close() {
    this.socket?.close();
  }
}
