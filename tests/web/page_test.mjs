// What the page adds around the game's canvas, as players meet it: a game played with taps
// alone on a phone, game controllers, the status line and the page's own screens in sight,
// help, the picture at a small window, the page with no network, and keyboard layouts that
// type other characters on the top row. Argument: the built folder. COIL_BROWSER=firefox runs
// it in firefox-esr instead of chromium. Exits 77 (skipped) when the browser cannot start.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as b from './lib_browser.mjs';

const SITE = path.resolve(process.argv[2] || '');
const SHIPPED = fs.readFileSync(new URL('../../data/coil.cfg', import.meta.url), 'latin1');
const FIREFOX = b.BROWSER === 'firefox';

if (!fs.existsSync(path.join(SITE, 'index.html'))) {
  console.error(`page tests: no built page in "${SITE}" (make web)`);
  process.exit(1);
}
let browser;
try {
  browser = await b.launch();
} catch (e) {
  console.log(`SKIP: the browser cannot start here: ${String(e).split('\n')[0]}`);
  process.exit(77);
}

let server;
before(async () => {
  server = await b.serve(SITE);
});
after(async () => {
  await browser.close();
  server.close();
});

// The shipped settings with some lines replaced: {line number: value}.
function settings(lines) {
  const rows = SHIPPED.split('\r\n');
  for (const [n, v] of Object.entries(lines)) rows[n - 1] = String(v);
  return rows.join('\r\n');
}
// Two human players (1: t f h g, 2: w a d s), no computer players, no random walls.
const TWO_HUMANS = settings({ 3: 2, 4: 0, 5: 0 });

// The page in a context of its own with the settings kept; viewport and touch as given; setUp
// runs in the page before its scripts.
async function visit({ stored = TWO_HUMANS, width = 800, height = 600, touch = false,
                       setUp = null, query = '' } = {}) {
  const page = await b.newPage(browser.browser);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.setViewport({ width, height, hasTouch: touch, isMobile: touch });
  if (setUp) await page.evaluateOnNewDocument(setUp);
  // Every key byte the touch controls hand to the program, in order, and the number of
  // keyboard keys handed over.
  await page.evaluateOnNewDocument(() => {
    window.pressed = [];
    window.keysSent = 0;
    // The program's first call of an export puts the export itself in its place: the spy
    // stays in front of whatever is put there.
    window.spy = (name, seen) => {
      if (!window.Module || !Module[name]) return setTimeout(() => window.spy(name, seen), 5);
      let inner = Module[name];
      Object.defineProperty(Module, name, {
        get: () => (...a) => {
          seen(...a);
          return inner(...a);
        },
        set: (f) => { inner = f; },
      });
    };
    window.spy('_coil_press', (c) => window.pressed.push(c));
    window.spy('_coil_key', () => ++window.keysSent);
  });
  await page.goto(server.url + 'blank');
  await b.storeSettings(page, stored);
  await page.goto(server.url + query);
  return page;
}

const status = () => document.getElementById('status').textContent;
const statusIs = (text) => document.getElementById('status').textContent === text;
const moved = (colour, was) => coilTest.where(colour) !== was;
const endScreen = () => coilTest.pixel(9, 460) === '#FFFFFF' && coilTest.pixel(8, 10) !== '#FFFFFF';
const menuState = () => coilTest.menuShown() && document.body.dataset.state === 'running';
// Another picture than the main menu's white text (was).
const notMenu = (was) => coilTest.where('#FFFFFF') !== was;
const menuText = () => coilTest.where('#FFFFFF');

// An element a player can see: of some size, wholly inside the window, and on top at its middle.
const inSight = (selector) => {
  const el = document.querySelector(selector);
  if (!el) return false;
  const r = el.getBoundingClientRect();
  if (r.width < 1 || r.height < 1) return false;
  if (r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) return false;
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return el === hit || el.contains(hit);
};

const key = (byte) => `#keyrow button[data-key="${byte}"]`;
const dpadKey = (player, pos) => `.dpad[data-player="${player}"] button[data-pos="${pos}"]`;

async function tap(page, selector) {
  await b.until(page, `${selector} in sight`, inSight, selector);
  await page.tap(selector);
}

test('a whole game started, steered and ended with taps alone on a phone', async () => {
  // firefox takes no touch emulation from puppeteer: there the address asks for the controls.
  const page = await visit({ width: 390, height: 844, touch: true, query: FIREFOX ? '?touch' : '' });
  await b.waitMenu(page);
  // The menu's keys under the arena, nothing over it.
  await b.until(page, 'the menu keys', inSight, key(49));
  const arena = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().bottom);
  const row = await page.evaluate(() => document.getElementById('keyrow').getBoundingClientRect().top);
  assert.ok(row >= arena, `the keys (${row}) below the arena (${arena})`);

  await tap(page, key(49));  // 1: play
  const p1 = await b.until(page, 'snake 1 drawn', (c) => coilTest.where(c), '#AA00AA');
  await b.until(page, 'the start waits for a key', statusIs, 'press a key to start');
  // A pad for each of the two human players, with their own keys.
  assert.equal(await page.$eval(dpadKey(1, 3), (e) => e.textContent), '\u2192 h');
  assert.equal(await page.$eval(dpadKey(2, 1), (e) => e.textContent), '\u2191 w');

  await tap(page, dpadKey(1, 3));  // player 1 right: the game goes on
  await b.until(page, 'snake 1 moves', moved, '#AA00AA', p1);
  await b.until(page, 'the game runs', statusIs, 'playing: p pauses, Esc ends the game');

  // A swipe upwards on the arena is player 1's up key (which also brings back a snake that
  // ran into a wall meanwhile): the snake goes on moving.
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.touchscreen.touchStart(box.x, box.y);
  await page.touchscreen.touchMove(box.x, box.y - 40);
  await page.touchscreen.touchMove(box.x, box.y - 80);
  await page.touchscreen.touchEnd();
  await b.until(page, 'the swipe read', () => window.pressed.includes(116));
  const turned = await page.evaluate(() => coilTest.where('#AA00AA'));
  await b.until(page, 'snake 1 moves on', moved, '#AA00AA', turned);

  await tap(page, key(112));  // p
  await b.until(page, 'the pause', statusIs, 'paused: any key goes on');
  await tap(page, key(27));  // Esc: goes on and ends the game
  await b.until(page, 'the end screen', endScreen);
  await tap(page, key(13));  // Enter
  await b.until(page, 'the main menu again', menuState);
  await tap(page, key(57));  // 9: quit
  await b.until(page, 'the end', () => document.body.dataset.state === 'ended');
  await b.until(page, 'the end said', statusIs, 'the game has ended: reload to play again');
  await b.until(page, 'the end screen in sight', inSight, '#message pre');
  // Every control pressed the key the keyboard gives: 1, h, t (the swipe), p, Esc, Enter, 9.
  assert.deepEqual(await page.evaluate(() => window.pressed), [49, 104, 116, 112, 27, 13, 57]);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('on a tablet in landscape each of two players has a pad at one side of the arena',
  async () => {
    const page = await visit({ width: 1024, height: 768, touch: true });
    await b.waitMenu(page);
    await tap(page, key(49));
    await b.until(page, 'the pads', inSight, dpadKey(2, 4));
    const place = await page.evaluate(() => {
      const r = (s) => document.querySelector(s).getBoundingClientRect();
      return { left: r('#side-left .dpad').right, right: r('#side-right .dpad').left,
               arena: { left: r('#screen').left, right: r('#screen').right } };
    });
    assert.ok(place.left <= place.arena.left && place.right >= place.arena.right,
      JSON.stringify(place));
    assert.ok(await page.evaluate(() => document.querySelector('#side-left .dpad').dataset.player === '1'));
    await page.done();
  });

// A game controller faked in the page: navigator.getGamepads gives window.fakePads.
const FAKE_PADS = () => {
  window.fakePads = [];
  Object.defineProperty(navigator, 'getGamepads', { value: () => window.fakePads.slice(),
                                                   configurable: true });
  window.padPresses = [];
  const watch = () => {
    if (!window.spy) return setTimeout(watch, 5);
    window.spy('_coil_pad_press', (s, button) => window.padPresses.push([s, button]));
  };
  watch();
};
const plugIn = (index, id) => {
  const buttons = [];
  for (let i = 0; i < 17; ++i) buttons.push({ pressed: false, value: 0 });
  window.fakePads[index] = { id, index, connected: true, mapping: 'standard', buttons,
                             axes: [0, 0, 0, 0], timestamp: 0 };
};

// Holds a button of a fake controller until the page has read it, then lets it go.
async function padButton(page, index, button) {
  const seen = await page.evaluate(() => window.padPresses.length);
  await page.evaluate((i, k) => { window.fakePads[i].buttons[k].pressed = true; }, index, button);
  await b.until(page, `button ${button} read`, (n) => window.padPresses.length > n, seen);
  await page.evaluate((i, k) => { window.fakePads[i].buttons[k].pressed = false; }, index, button);
}

test('game controllers take the human players in order and press their keys', async () => {
  const page = await visit({ setUp: FAKE_PADS });
  await b.waitMenu(page);
  // The keys page without a controller, then with one: beside player 1 it is listed.
  const menu = await page.evaluate(menuText);
  await b.keys(page, '6');
  await b.until(page, 'the keys page', notMenu, menu);
  const right = () => coilTest.area(160, 0, 639, 479);
  const left = () => coilTest.area(0, 0, 159, 479);
  const before = await page.evaluate(() => [coilTest.area(160, 0, 639, 479), coilTest.area(0, 0, 159, 479)]);
  await page.evaluate(plugIn, 0, 'Fake pad (STANDARD GAMEPAD Vendor: 0001)');
  await b.until(page, 'the controller listed', (was) => coilTest.area(160, 0, 639, 479) !== was, before[0]);
  assert.equal(await page.evaluate(left), before[1]);
  assert.notEqual(await page.evaluate(right), before[0]);
  // A second controller drives player 2.
  await page.evaluate(plugIn, 1, 'Second pad');
  await b.until(page, 'the second seat', () => Module._coil_pad_player(2) === 2);
  assert.equal(await page.evaluate(() => Module._coil_pad_player(1)), 1);
  await b.keys(page, '9');
  await b.waitMenu(page);

  await b.keys(page, '1');
  const p1 = await b.until(page, 'snake 1 drawn', (c) => coilTest.where(c), '#AA00AA');
  await padButton(page, 0, 15);  // d-pad right: player 1's h, and the game goes on
  await b.until(page, 'snake 1 moves', moved, '#AA00AA', p1);
  await b.until(page, 'the game runs', statusIs, 'playing: p pauses, Esc ends the game');
  // The stick pushed up presses once, as the d-pad's up.
  await page.evaluate(() => { window.fakePads[0].axes[1] = -1; });
  await b.until(page, 'the stick read', () => window.padPresses.some(([s, k]) => s === 1 && k === 1));
  await page.evaluate(() => { window.fakePads[0].axes[1] = 0; });
  await padButton(page, 0, 9);  // Start: p in a game
  await b.until(page, 'the pause', statusIs, 'paused: any key goes on');
  await padButton(page, 1, 8);  // Back of the second controller: Esc
  await b.until(page, 'the end screen', endScreen);
  await padButton(page, 0, 9);  // Start: Enter on the end screen
  await b.until(page, 'the main menu again', menuState);
  // A controller unplugged gives its seat up.
  await page.evaluate(() => { window.fakePads[0] = null; });
  await b.until(page, 'the seat freed', () => !coilPage.seats[1] && coilPage.seats[2]);
  await page.done();
});

test("the page's own screens are in sight and centred in any window", async () => {
  for (const [width, height] of [[800, 600], [1366, 360], [390, 844]]) {
    const quit = await visit({ width, height });
    await b.waitMenu(quit);
    await b.keys(quit, '9');
    await b.until(quit, `the quit screen at ${width} x ${height}`, inSight, '#message pre');
    assert.equal(await quit.evaluate(status), 'the game has ended: reload to play again');
    const off = await quit.evaluate(() => {
      const r = document.querySelector('#message > div').getBoundingClientRect();
      return Math.abs((r.left + r.right) / 2 - innerWidth / 2);
    });
    assert.ok(off < 2, `centred within ${off} pixels`);
    await quit.done();

    const damaged = await visit({ stored: settings({ 3: 'abc' }), width, height });
    await b.until(damaged, `the report at ${width} x ${height}`, inSight, '#message pre');
    await b.until(damaged, 'its button', inSight, '#restart');
    await damaged.done();
  }
});

test('a loading line until the first picture, then the status of the game', async () => {
  const page = await b.newPage(browser.browser);
  await page.setRequestInterception(true);
  let release;
  const held = new Promise((r) => { release = r; });
  page.on('request', async (r) => {
    if (r.url().endsWith('.wasm')) await held;
    r.continue();
  });
  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  await b.until(page, 'the loading line', inSight, '#loading');
  release();
  await b.waitMenu(page);
  assert.equal(await page.evaluate(() => document.getElementById('loading').hidden), true);
  await page.done();
});

test('help opens with ? and its button, shows the keys as set and takes no key of the game',
  async () => {
    const page = await visit();
    await b.waitMenu(page);
    await b.keys(page, '?');
    await b.until(page, 'the help', inSight, '#help');
    const rows = await page.$$eval('#help-players tr', (r) => r.map((x) => x.textContent));
    assert.deepEqual(rows.slice(1), ['1humantfhg', '2humanwads', '3not playingijlk',
      '4not playing8465']);
    // While it is open the keys are its own: Esc closes it, neither reaches the game.
    const sent = await page.evaluate(() => window.keysSent);
    await b.keys(page, '4', 'Escape');
    await b.until(page, 'help closed', () => !document.getElementById('help').open);
    assert.equal(await page.evaluate(() => window.keysSent), sent);
    await page.click('#help-button');
    await b.until(page, 'the help again', inSight, '#help');
    // The dialog's close event comes a task after the closing, and a key may come first: here
    // it is held back for good, and the key still goes to the game.
    await page.evaluate(() => document.getElementById('help').addEventListener('close',
      (e) => e.stopImmediatePropagation(), { capture: true, once: true }));
    await page.click('#help button');
    await b.until(page, 'help closed again', () => !document.getElementById('help').open);
    // The keys go to the game again, once the canvas has them back (the dialog's close event).
    await b.until(page, 'the canvas focused',
      () => document.activeElement === document.getElementById('screen'));
    await b.keys(page, '4');
    await b.until(page, 'the computer players page', () => !coilTest.menuShown());
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
    await page.done();
  });

test('the browser keeps its own keys, Tab leaves the canvas, the canvas has a name', async () => {
  const page = await visit();
  await b.waitMenu(page);
  assert.match(await page.$eval('#screen', (c) => c.getAttribute('aria-label')), /Coil/);
  await page.evaluate(() => {
    window.taken = {};
    window.addEventListener('keydown', (e) => { window.taken[e.key] = e.defaultPrevented; });
  });
  for (const k of ['F1', 'F10', 'ArrowUp', 'x', 'Tab']) await page.keyboard.press(k);
  assert.deepEqual(await page.evaluate(() => window.taken),
    { F1: false, F10: false, ArrowUp: true, x: true, Tab: false });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'help-button');
  // The full screen button takes the whole page, status line and all.
  await page.click('#fullscreen-button');
  await b.until(page, 'full screen', () => document.fullscreenElement?.id === 'app');
  await page.done();
});

test('a reload in a game gives no page error', async () => {
  const page = await visit();
  await b.waitMenu(page);
  await b.keys(page, '1');
  await b.until(page, 'the game', () => coilTest.where('#AA00AA'));
  await page.reload();
  await b.waitMenu(page);
  assert.deepEqual(page.errors, []);
  await page.done();
});

// The screen at 480 x 360 is below 1:1: compared with the 1:1 picture scaled down smoothly in
// the page, the shown picture is near it, and much nearer than a nearest-neighbour scaling.
test('a window smaller than the screen shows the menu smoothly scaled', { skip: FIREFOX },
  async () => {
    const page = await visit({ width: 480, height: 360 });
    await b.waitMenu(page);
    const rect = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const r = c.getBoundingClientRect();
      const s = Math.min(r.width / c.width, r.height / c.height);
      const w = Math.floor(c.width * s), h = Math.floor(c.height * s);
      return { x: Math.ceil(r.left + (r.width - w) / 2), y: Math.ceil(r.top + (r.height - h) / 2),
               width: w - 1, height: h - 1, smooth: c.classList.contains('smooth'), s };
    });
    assert.ok(rect.smooth && rect.s < 1, JSON.stringify(rect));
    const shot = await page.screenshot({ clip: { x: rect.x, y: rect.y, width: rect.width,
                                                 height: rect.height }, encoding: 'base64' });
    const d = await page.evaluate(async (png, r) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + png;
      await img.decode();
      const c = document.getElementById('screen');
      const s = r.s;
      const dx = r.x - (c.getBoundingClientRect().left + (c.getBoundingClientRect().width - c.width * s) / 2);
      const dy = r.y - (c.getBoundingClientRect().top + (c.getBoundingClientRect().height - c.height * s) / 2);
      const read = (draw) => {
        const o = document.createElement('canvas');
        o.width = r.width;
        o.height = r.height;
        const x = o.getContext('2d');
        draw(x);
        return x.getImageData(0, 0, r.width, r.height).data;
      };
      const shown = read((x) => x.drawImage(img, 0, 0));
      const scaled = (smooth) => read((x) => {
        x.imageSmoothingEnabled = smooth;
        x.imageSmoothingQuality = 'high';
        x.drawImage(c, -dx, -dy, c.width * s, c.height * s);
      });
      const diff = (a) => {
        let sum = 0;
        for (let i = 0; i < a.length; i += 4)
          for (let k = 0; k < 3; ++k) sum += Math.abs(a[i + k] - shown[i + k]);
        return sum / (a.length / 4 * 3);
      };
      return { smooth: diff(scaled(true)), nearest: diff(scaled(false)) };
    }, shot, rect);
    assert.ok(d.smooth < 6 && d.smooth * 2 < d.nearest, JSON.stringify(d));
    await page.done();
  });

test('a visited page starts and plays again with no network, with its settings', async () => {
  const page = await b.newPage(browser.browser);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(server.url + 'blank');
  // A copy kept by an older version of the site goes when the new one is in place.
  await page.evaluate(() => caches.open('coil-old').then((c) => c.put('x', new Response('x'))));
  await page.goto(server.url);
  await b.waitMenu(page);
  await b.until(page, 'the offline copy', () => navigator.serviceWorker.ready.then(async () => {
    const names = await caches.keys();
    return names.length === 1 && names[0] !== 'coil-old' && names[0].startsWith('coil-');
  }));
  if (!FIREFOX) {
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    // Only a private window keeps it from being installed.
    assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
  }
  // Three snakes, written at the start of a game.
  await b.keys(page, '2', '3', 'Enter', '1');
  await b.until(page, 'three snakes kept', () =>
    atob(localStorage.getItem('coil:coil.cfg') || '').split('\r\n')[2] === '3');
  await page.setOfflineMode(true);
  await page.reload();
  await b.waitMenu(page);
  assert.equal((await b.storedSettings(page))[2], '3');
  await b.keys(page, '1');
  const p1 = await b.until(page, 'snake 1 drawn', (c) => coilTest.where(c), '#AA00AA');
  await b.keys(page, 'h');
  await b.until(page, 'snake 1 moves', moved, '#AA00AA', p1);
  assert.deepEqual(page.errors, []);
  await page.done();
});

// Keys as a French keyboard sends them: the top row types & é " ' ( - è _ ç à.
async function azerty(page, key, code) {
  const cdp = await page.createCDPSession();
  const vk = 48 + Number(code.slice(5));
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key,
                                             unmodifiedText: key, windowsVirtualKeyCode: vk });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: vk });
  await cdp.detach();
}

test('the menus take the top-row digit keys by their place on an AZERTY keyboard',
  { skip: FIREFOX }, async () => {
    const page = await visit();
    await b.waitMenu(page);
    const snakes = () => coilTest.area(190, 20, 230, 27);
    const before = await page.evaluate(snakes);
    const menu = await page.evaluate(menuText);
    await azerty(page, '-', 'Digit6');  // 6: the keys page
    await b.until(page, 'the keys page', notMenu, menu);
    await azerty(page, '\u00e7', 'Digit9');  // 9: back
    await b.waitMenu(page);
    await azerty(page, '\u00e9', 'Digit2');  // 2: the number of snakes
    await azerty(page, '"', 'Digit3');
    await b.keys(page, 'Enter');
    await b.until(page, 'three snakes', (was) => coilTest.menuShown() &&
      coilTest.area(190, 20, 230, 27) !== was, before);
    await azerty(page, '&', 'Digit1');  // 1: play
    await b.until(page, 'the game', () => coilTest.where('#AA00AA'));
    await page.done();
  });
