// The score server's web pages in a real browser: headless Chromium loads each page from
// the real server on 127.0.0.1. axe-core finds nothing wrong on any page, the keyboard alone
// reaches every link in reading order and the skip link leads to the scores, a name made to
// break out of its text stays text, and the accessibility tree holds the top-scores tables
// with their headers and captions.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { Chromium } from './chromium.mjs';
import { ScoreServer } from './scoreserver.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Markup, both quotes and a right-to-left override: 52 bytes, within the server's 64.
const kHostileName = '<script>ran=1</script>"\'\u202E<img src=x onerror=ran=2>';
const kReport = 'Clatterbox game statistics<br>Level 1: 10 coins in 41 seconds<br>Level 2: hit by a rocket<br>' +
                'Final score: 1,234,567';

// No test may hang the run: each fails after this long.
const kLimit = { timeout: 150000 };

const server = new ScoreServer();
const chromium = new Chromium();
let tab;

before(async () => {
  await server.start();
  await server.post({ name: 'Ann Example', email: 'ann@example.org', points: 1234567, difficulty: 9, level: 42,
                      transID: '100', report: kReport });
  await server.post({ name: kHostileName, email: 'hostile@example.org', country: '<b>Nowhere</b>', points: 5000,
                      difficulty: 9, transID: '101', report: '<script>ran=3</script><br>"quoted"' });
  // Two pages of Normal; Crazy stays empty.
  for (let i = 0; i < 30; i++)
    await server.post({ name: `Player ${i}`, points: 1000 + 10 * i, difficulty: 8, transID: String(200 + i) });
  await chromium.start();
  tab = await chromium.newTab();
}, kLimit);

after(async () => {
  tab?.close();
  try {
    await chromium.stop();
  } finally {
    await server.stop();
  }
});

const url = (path) => server.base + path.replace(/^\//, '');

const kPages = [
  '/', '/scores/easy', '/scores/normal', '/scores/normal?page=2', '/scores/crazy',
  '/player?name=Ann%20Example', '/player', '/player?name=Nobody', '/scores/easy/100', '/scores/normal/200',
  '/no/such/page',
];

// `rules`: the rules to run (default all).
async function axeViolations(rules) {
  if (!(await tab.evaluate('typeof axe !== "undefined"'))) await tab.evaluate(axeSource);
  const options = { resultTypes: ['violations'], ...(rules ? { runOnly: rules } : {}) };
  return tab.evaluate(`axe.run(document, ${JSON.stringify(options)}).then((result) =>
    result.violations.map((v) => v.id + ': ' + v.help + ' at ' + v.nodes.map((n) => n.target.join(' ')).join(', ')))`);
}

test('axe-core finds no violation on any page, in light, dark and high-contrast colours', kLimit, async () => {
  for (const path of kPages) {
    console.log(`axe-core on ${path}`);
    await tab.navigate(url(path));
    assert.deepEqual(await axeViolations(), [], path);
  }
  // Only the colours differ in the other schemes.
  for (const features of [[{ name: 'prefers-color-scheme', value: 'dark' }],
                          [{ name: 'prefers-contrast', value: 'more' }],
                          [{ name: 'prefers-color-scheme', value: 'dark' }, { name: 'prefers-contrast', value: 'more' }]]) {
    await tab.send('Emulation.setEmulatedMedia', { features });
    for (const path of ['/', '/scores/easy/100']) {
      await tab.navigate(url(path));
      assert.deepEqual(await axeViolations(['color-contrast', 'link-in-text-block']), [],
                       `${path} with ${JSON.stringify(features)}`);
    }
  }
  await tab.send('Emulation.setEmulatedMedia', { features: [] });
});

test('the stylesheet applies under the content security policy, and the policy blocks nothing on a page', kLimit, async () => {
  await tab.send('Log.enable');
  const blocked = [];
  const listener = (message) => {
    if (message.method === 'Log.entryAdded' && message.params.entry.level === 'error' &&
        !message.params.entry.url?.endsWith('/favicon.ico'))
      blocked.push(message.params.entry.text);
  };
  tab.listeners.add(listener);
  for (const path of ['/', '/scores/easy/101']) {
    await tab.navigate(url(path));
    assert.equal(await tab.evaluate('getComputedStyle(document.querySelector(".skip")).position'), 'absolute', path);
  }
  tab.listeners.delete(listener);
  await tab.send('Log.disable');
  assert.deepEqual(blocked, []);
});

// What identifies a focusable element in a list: its tag, where it leads and its text.
const kDescribe = `(element) => element ? [element.tagName.toLowerCase(), element.getAttribute('href') ?? element.id,
  element.textContent.trim().replace(/\\s+/g, ' ')].join(' | ') : 'nothing'`;

test('Tab alone reaches every link, field and button in reading order, each one visible', kLimit, async () => {
  // With less motion asked for, a focused element is scrolled into view at once.
  await tab.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
  for (const path of ['/', '/scores/normal', '/scores/normal?page=2', '/player?name=Ann%20Example', '/scores/easy/100']) {
    await tab.navigate(url(path));
    // Reading order is the order of the document: nothing may jump the queue or be skipped.
    assert.equal(await tab.evaluate('document.querySelectorAll("[tabindex]:not([tabindex=\'-1\'])").length'), 0, path);
    const expected = await tab.evaluate(`[...document.querySelectorAll('a[href], input, button')].map(${kDescribe})`);
    assert.ok(expected.length > 6, path);  // the skip link, the navigation, the search form and more
    const reached = [];
    for (let i = 0; i < expected.length; i++) {
      await tab.press('Tab');
      reached.push(await tab.evaluate(`(${kDescribe})(document.activeElement)`));
      const box = await tab.evaluate(`(() => { const r = document.activeElement.getBoundingClientRect();
        return r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.bottom <= innerHeight + 1 ? '' :
          JSON.stringify([r.left, r.top, r.right, r.bottom, innerWidth, innerHeight]); })()`);
      assert.equal(box, '', `${path}: ${reached.at(-1)} is not on the screen when it has the focus`);
    }
    assert.deepEqual(reached, expected, path);
  }
  await tab.send('Emulation.setEmulatedMedia', { features: [] });
});

test('the skip link is the first stop and takes the keyboard to the scores', kLimit, async () => {
  for (const path of ['/', '/scores/normal?page=2', '/player?name=Ann%20Example']) {
    await tab.navigate(url(path));
    await tab.press('Tab');
    assert.equal(await tab.evaluate('document.activeElement.textContent'), 'Skip to the scores', path);
    const moved = tab.event('Page.navigatedWithinDocument');
    await tab.press('Enter');
    await moved;
    assert.equal(await tab.evaluate('location.hash'), '#scores', path);
    assert.equal(await tab.evaluate('document.activeElement.tagName'), 'MAIN', path);
    // The next stop is the first link of the scores, past the navigation and the search form.
    await tab.press('Tab');
    assert.equal(await tab.evaluate(`(${kDescribe})(document.activeElement)`),
                 await tab.evaluate(`(${kDescribe})(document.querySelector('main a[href]'))`), path);
  }
});

test('a name holding markup, quotes and a right-to-left override is shown as text and runs nothing', kLimit, async () => {
  // Without the page's content security policy, only the escaping stands between the name
  // and the page.
  await tab.send('Page.setBypassCSP', { enabled: true });
  try {
    for (const path of ['/', '/scores/easy', `/player?name=${encodeURIComponent(kHostileName)}`, '/scores/easy/101']) {
      await tab.navigate(url(path));
      assert.equal(await tab.evaluate('typeof ran'), 'undefined', path);
      assert.equal(await tab.evaluate('document.querySelectorAll("script, img, b").length'), 0, path);
      const shown = await tab.evaluate('[...document.querySelectorAll("bdi")].map((element) => element.textContent)');
      assert.ok(shown.length > 0 && shown.every((text) => text === kHostileName || !text.includes('ran=')),
                `${path}: ${JSON.stringify(shown)}`);
      assert.ok(shown.includes(kHostileName), `${path}: ${JSON.stringify(shown)}`);
    }
    assert.equal(await tab.evaluate('document.querySelector("pre.report").textContent'),
                 '<script>ran=3</script>\n"quoted"\n');
    await tab.navigate(url(`/player?name=${encodeURIComponent(kHostileName)}`));
    assert.equal(await tab.evaluate('document.querySelector("input[name=name]").value'), kHostileName);
    assert.equal(await tab.evaluate('document.querySelector("h1").textContent'), `Scores of ${kHostileName}`);
    assert.equal(await tab.evaluate('document.title'), `Scores of ${kHostileName} – Clatterbox online scores`);
  } finally {
    await tab.send('Page.setBypassCSP', { enabled: false });
  }
  const json = await (await server.get(`/player.json?name=${encodeURIComponent(kHostileName)}`)).json();
  assert.equal(json.name, kHostileName);
  assert.equal(json.scores[0].country, '<b>Nowhere</b>');
});

test('the accessibility tree holds the top-scores tables, each named by its caption, with their headers', kLimit, async () => {
  await tab.navigate(url('/'));
  await tab.send('Accessibility.enable');
  const { nodes } = await tab.send('Accessibility.getFullAXTree');
  await tab.send('Accessibility.disable');
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const within = (node, role) => {
    const found = [];
    const walk = (id) => {
      const child = byId.get(id);
      if (!child) return;
      if (child.role?.value === role) found.push(child.name?.value);
      (child.childIds ?? []).forEach(walk);
    };
    (node.childIds ?? []).forEach(walk);
    return found;
  };
  const tables = nodes.filter((node) => node.role?.value === 'table');
  assert.deepEqual(tables.map((table) => table.name?.value),
                   ['The 2 best scores on Easy', 'The 10 best scores on Normal']);
  for (const table of tables)
    assert.deepEqual(within(table, 'columnheader'), ['Place', 'Player', 'Score', 'Level', 'Country', 'Date', 'Report']);
  assert.deepEqual(within(tables[0], 'rowheader'), ['Ann Example', kHostileName]);
  assert.equal(within(tables[1], 'rowheader').length, 10);
  assert.ok(within(tables[0], 'cell').includes('1,234,567 points'));
  assert.ok(within(tables[0], 'cell').some((name) => /^\d{1,2} [A-Z][a-z]+ \d{4}$/.test(name)));
});
