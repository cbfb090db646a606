// coilweb as a player meets it in a browser (Debian's chromium, headless), from the built folder
// given as the argument: the menu, a game, the end, the settings kept from visit to visit, and
// the reports. Exits 77 (skipped) when chromium cannot start here.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as b from './lib_browser.mjs';

const SITE = path.resolve(process.argv[2] || '');
const SHIPPED = fs.readFileSync(new URL('../../data/coil.cfg', import.meta.url), 'latin1');

if (!fs.existsSync(path.join(SITE, 'index.html'))) {
  console.error(`browser tests: no built page in "${SITE}" (make web)`);
  process.exit(1);
}
let chromium;
try {
  chromium = await b.launch();
} catch (e) {
  console.log(`SKIP: chromium cannot start here (${b.CHROMIUM}): ${String(e).split('\n')[0]}`);
  process.exit(77);
}

let server;
before(async () => {
  server = await b.serve(SITE);
});
after(async () => {
  await chromium.close();
  server.close();
});

// The shipped settings with some lines replaced: {line number: value}.
function settings(lines) {
  const rows = SHIPPED.split('\r\n');
  for (const [n, v] of Object.entries(lines)) rows[n - 1] = String(v);
  return rows.join('\r\n');
}

// The page in a browser context of its own, optionally with a settings file already kept.
async function visit(stored) {
  const page = await b.newPage(chromium.browser);
  if (stored !== undefined) {
    await page.goto(server.url + 'blank');
    await b.storeSettings(page, stored);
  }
  await page.goto(server.url);
  return page;
}

const moved = (colour, was) => coilTest.where(colour) !== was;
// The speed's value on the main menu's third line (the number of snakes is on the second,
// 10 pixels higher).
const speedValue = () => coilTest.area(190, 30, 230, 37);
const ended = () => document.body.dataset.state !== 'running' && document.body.dataset.state;
const report = () => document.getElementById('message').textContent;

test('the page shows the main menu', async () => {
  const page = await visit();
  await b.waitMenu(page);
  await page.done();
});

test('a key pressed during a long wait of the page ends it at once', async () => {
  const page = await visit();
  await b.waitMenu(page);
  await page.evaluate(() => {
    // The program's waits for a key are stretched to 2 s: only the key can end one soon.
    const wait = Module.coilWait;
    window.coilWaits = [];
    Module.coilWait = (ms) => {
      const w = { ms: ms >= 400 ? 2000 : ms, start: performance.now(), end: null };
      coilWaits.push(w);
      return wait(w.ms).then(() => {
        w.end = performance.now();
      });
    };
    window.coilKeysAt = [];
    window.addEventListener('keydown', () => coilKeysAt.push(performance.now()), true);
  });
  for (let round = 0; round < 3; ++round) {
    await b.until(page, 'a wait of 2 s under way', () => {
      const w = coilWaits.at(-1);
      return w && w.ms === 2000 && w.end === null;
    });
    // A key the main menu ignores.
    await b.keys(page, 'z');
    const wait = await b.until(page, 'the wait the key came in, ended', () => {
      const k = coilKeysAt.at(-1);
      const w = k !== undefined && coilWaits.find((w) => w.start <= k && (w.end ?? k) >= k);
      return w && w.end !== null && { ms: w.ms, late: w.end - k, left: w.start + w.ms - k };
    });
    assert.equal(wait.ms, 2000, 'the key came in a wait of 2 s');
    assert.ok(wait.late <= 100,
      `the wait ended ${Math.round(wait.late)} ms after the key, ${Math.round(wait.left)} ms before its time`);
  }
  await b.waitMenu(page);
  await page.done();
});

test('Alt+Enter toggles full screen', async () => {
  const page = await visit();
  await b.waitMenu(page);
  const altEnter = async () => {
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
  };
  await altEnter();
  await b.until(page, 'full screen', () => document.fullscreenElement?.id === 'app');
  await altEnter();
  await b.until(page, 'back from full screen', () => document.fullscreenElement === null);
  await b.waitMenu(page);
  await page.done();
});

test('the canvas follows the resolution of the settings', async () => {
  // Line 18: resolution 3, 1024 x 768.
  const page = await visit(settings({ 18: 3 }));
  await b.until(page, 'the main menu at 1024 x 768', () => {
    const c = document.getElementById('screen');
    return c.width === 1024 && c.height === 768 && coilTest.pixel(8, 10) === '#FFFFFF' &&
      coilTest.pixel(9, 460) === '#FFFFFF';
  });
  await page.done();
});

test('1 and a key start a game, the snakes move, Esc ends it, Enter goes back', async () => {
  // Two humans, no computer players, no random walls.
  const page = await visit(settings({ 3: 2, 4: 0, 5: 0 }));
  await b.waitMenu(page);
  await b.keys(page, '1');
  // The game starts paused with both snakes drawn (bodies magenta and green).
  const p1 = await b.until(page, 'snake 1 drawn', (c) => coilTest.where(c), '#AA00AA');
  const p2 = await b.until(page, 'snake 2 drawn', (c) => coilTest.where(c), '#00AA00');
  // Player 1 presses its right key: the game goes on and both snakes move.
  await b.keys(page, 'd');
  await b.until(page, 'snake 1 moves', moved, '#AA00AA', p1);
  await b.until(page, 'snake 2 moves', moved, '#00AA00', p2);
  // The end screen has the prompt at (9, 460), where the game had its bottom wall, and no "M"
  // of the main menu at (8, 10).
  await b.keys(page, 'Escape');
  await b.until(page, 'the end screen',
    () => coilTest.pixel(9, 460) === '#FFFFFF' && coilTest.pixel(8, 10) !== '#FFFFFF');
  await b.keys(page, 'Enter');
  await b.waitMenu(page);
  await page.done();
});

test('at 128 ticks a second the canvas is drawn in animation frames, once in each', async () => {
  // Four computer players at 128 ticks a second (delay 8 ms), no random walls.
  const page = await visit(settings({ 1: 128, 2: 8, 3: 4, 4: 4, 5: 0 }));
  await b.waitMenu(page);
  // Which animation frame runs (its time), and what was drawn where.
  await page.evaluate(() => {
    const seen = { outside: 0, frames: new Map() };
    window.drawing = seen;
    let frame = null;
    const ask = window.requestAnimationFrame;
    window.requestAnimationFrame = (cb) => ask((t) => {
      frame = { t, puts: 0 };
      try {
        cb(t);
      } finally {
        if (frame.puts) seen.frames.set(t, (seen.frames.get(t) || 0) + 1);
        frame = null;
      }
    });
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function () {
      if (frame) ++frame.puts;
      else ++seen.outside;
      return put.apply(this, arguments);
    };
  });
  await b.keys(page, '1');
  await b.until(page, 'the game', () => coilTest.where('#AA00AA'));
  await b.keys(page, ' ');
  await b.until(page, 'a second of drawn frames', () => window.drawing.frames.size >= 60);
  const seen = await page.evaluate(() => ({
    outside: window.drawing.outside,
    twice: [...window.drawing.frames.values()].filter((n) => n > 1).length,
  }));
  assert.deepEqual(seen, { outside: 0, twice: 0 });
  await page.done();
});

test('a speed changed in the menu is still there after a reload in a game', async () => {
  const page = await visit();
  await b.waitMenu(page);
  const shipped = await page.evaluate(speedValue);
  await b.keys(page, '3', '6', '4', 'Enter');
  const changed = await b.until(page, 'the new speed on the menu', (was) => {
    const now = coilTest.area(190, 30, 230, 37);
    return coilTest.menuShown() && now !== was && now;
  }, shipped);
  // Leaving the page in a game writes the settings as closing the window does.
  await b.keys(page, '1');
  await b.until(page, 'the game', () => coilTest.where('#AA00AA'));
  await page.reload();
  await b.waitMenu(page);
  assert.equal(await page.evaluate(speedValue), changed);
  assert.equal((await b.storedSettings(page))[0], '64');
  await page.done();
});

test('every settings page opens and goes back to the main menu with 9', async () => {
  const page = await visit();
  await b.waitMenu(page);
  const before = await page.evaluate(() => coilTest.area(190, 20, 230, 27));
  await b.keys(page, '4', '9', '5', '9', '6', '9', '7', '9', '8', '9', '2', '3', 'Enter');
  // The number of snakes changes last: every key before it was taken.
  await b.until(page, 'the main menu after the pages',
    (was) => coilTest.menuShown() && coilTest.area(190, 20, 230, 27) !== was, before);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  await page.done();
});

test('9 ends the program with the settings kept and a plain page', async () => {
  const page = await visit();
  await b.waitMenu(page);
  await b.keys(page, '2', '3', 'Enter', '9');
  assert.equal(await b.until(page, 'the end', ended), 'ended');
  assert.match(await page.evaluate(report), /^The game has ended\. Reload the page to play again\.$/);
  assert.equal((await b.storedSettings(page))[2], '3');
  // The file the settings were written to before their rename is gone from storage too.
  assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)), ['coil:coil.cfg']);
  await page.done();
});

test('a damaged stored settings file gives the report, and the shipped settings start again',
  async () => {
    const page = await visit(settings({ 3: 'abc' }));
    assert.equal(await b.until(page, 'the report', ended), 'failed');
    assert.match(await page.evaluate(report),
      /^coilweb: I\/O error 106 \(invalid numeric format\): invalid number in "[^"]*coil\.cfg"/);
    // The button is reached with the keyboard alone.
    await b.keys(page, 'Enter');
    await b.waitMenu(page);
    assert.equal(await b.storedSettings(page), null);
    await page.done();
  });

test('storage that takes nothing gives the report of a full disk', async () => {
  const page = await visit();
  await b.waitMenu(page);
  await page.evaluate(() => {
    Storage.prototype.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
  });
  await b.keys(page, '9');
  assert.equal(await b.until(page, 'the report', ended), 'failed');
  assert.match(await page.evaluate(report),
    /^coilweb: I\/O error 101 \(disk write error\): cannot write "[^"]*coil\.cfg"/);
  await page.done();
});
