// The web pages as HTTP answers from the real server on 127.0.0.1: the headers that keep
// them safe and cacheable, a page kept for its life however the scores change, the limit
// per address, and the setting that turns the pages off.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ScoreServer } from './scoreserver.mjs';

const servers = [];
async function startServer(extra = []) {
  const server = new ScoreServer();
  servers.push(server);
  await server.start(extra);
  return server;
}

after(async () => {
  for (const server of servers) await server.stop();
});

const kPolicy = "default-src 'none'; style-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

test('every page and its JSON carry a strict policy, their type, and how long they may be kept', async () => {
  const server = await startServer();
  await server.post({ name: 'Ann', email: 'ann@example.org', points: 4000, difficulty: 8, transID: '10',
                      report: 'one<br>two' });
  const cases = [
    ['/', 'text/html; charset=utf-8', 'public, max-age=5'],
    ['/scores/normal', 'text/html; charset=utf-8', 'public, max-age=5'],
    ['/scores/normal/10', 'text/html; charset=utf-8', 'public, max-age=5'],
    ['/player?name=Ann', 'text/html; charset=utf-8', 'public, max-age=5'],
    ['/scores.json', 'application/json', 'public, max-age=5'],
    ['/scores/normal.json?page=1', 'application/json', 'public, max-age=5'],
    ['/scores/normal/10.json', 'application/json', 'public, max-age=5'],
    ['/player.json?name=Ann', 'application/json', 'public, max-age=5'],
    ['/style.css', 'text/css; charset=utf-8', 'public, max-age=86400'],
  ];
  for (const [path, type, caching] of cases) {
    const reply = await server.get(path);
    assert.equal(reply.status, 200, path);
    assert.equal(reply.headers.get('content-type'), type, path);
    assert.equal(reply.headers.get('cache-control'), caching, path);
    assert.equal(reply.headers.get('content-security-policy'), kPolicy, path);
    assert.equal(reply.headers.get('x-content-type-options'), 'nosniff', path);
    assert.equal(reply.headers.get('referrer-policy'), 'no-referrer', path);
    const body = await reply.text();
    assert.ok(!body.includes('example.org'), `${path} holds an e-mail address`);
    if (type === 'application/json') {
      JSON.parse(body);
      assert.equal(reply.headers.get('access-control-allow-origin'), '*', path);
    }
    // A client that keeps the page is told it is unchanged, without the page.
    const again = await server.get(path);
    const unchanged = await server.get(path, { 'If-None-Match': again.headers.get('etag') });
    assert.equal(unchanged.status, 304, path);
    assert.equal(await unchanged.text(), '', path);
  }
  for (const path of ['/nothing', '/scores/normal?page=x', '/scores/normal/99', '/scores/hard.json']) {
    const reply = await server.get(path);
    assert.ok(reply.status === 404 || reply.status === 400, path);
    assert.equal(reply.headers.get('cache-control'), 'no-store', path);
    assert.equal(reply.headers.get('content-security-policy'), kPolicy, path);
  }
});

test('a page is made once for its life: scores posted meanwhile appear only after it', async () => {
  const server = await startServer(['--page-cache-seconds', '3600']);
  await server.post({ name: 'First', points: 2000, difficulty: 9, transID: '1' });
  const before = await (await server.get('/')).text();
  await server.post({ name: 'Second', points: 9000, difficulty: 9, transID: '2' });
  assert.equal(await (await server.get('/')).text(), before);
  assert.ok(!before.includes('Second'));
  // Another page, or the same data as JSON, is made on its own.
  assert.ok((await (await server.get('/scores.json')).text()).includes('Second'));

  const uncached = await startServer(['--page-cache-seconds', '0']);
  await uncached.post({ name: 'First', points: 2000, difficulty: 9, transID: '1' });
  await uncached.get('/');
  await uncached.post({ name: 'Second', points: 9000, difficulty: 9, transID: '2' });
  const reply = await uncached.get('/');
  assert.equal(reply.headers.get('cache-control'), 'no-cache');
  assert.ok((await reply.text()).includes('Second'));
});

test('pages past the limit of their address are refused, and the game is still answered', async () => {
  const server = await startServer(['--page-burst', '5', '--pages-per-minute', '1']);
  const statuses = [];
  for (let i = 0; i < 7; i++) statuses.push((await server.get(i % 2 ? '/scores.json' : '/')).status);
  assert.deepEqual(statuses, [200, 200, 200, 200, 200, 429, 429]);
  const game = await server.get('view_positional.php?InTop=10&GameName=clatterbox&GameID=Cbx7Rq4&GameDifficulty=8');
  assert.equal(game.status, 200);
});

test('with web-pages = no in the configuration file only the game and /healthz are answered', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'cb-web-config-'));
  const config = path.join(folder, 'server.conf');
  writeFileSync(config, '# no web pages\nweb-pages = no\n');
  const server = await startServer(['--config', config]);
  rmSync(folder, { recursive: true });
  for (const path of ['/', '/scores.json', '/style.css', '/player?name=Ann', '/scores/easy'])
    assert.equal((await server.get(path)).status, 404, path);
  assert.equal((await server.get('/healthz')).status, 200);
  await server.post({ name: 'Ann', points: 3000, difficulty: 8, transID: '5' });
  const list = await server.get('view_positional.php?InTop=10&GameName=clatterbox&GameID=Cbx7Rq4&GameDifficulty=8');
  assert.match(await list.text(), /~Ann\^/);
});
