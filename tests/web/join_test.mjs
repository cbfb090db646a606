// A browser joins a coilgfx host (tests/e2e/test_web_join.sh starts the host under a virtual X
// server and hands over its address): the page served by the host joins at once and waits,
// the host's player starts a game with its keyboard (xdotool), the page's keys steer its seat,
// the host ends the game and the page keeps the same recording, then the host quits and the
// page says the game has ended, and that a reload cannot reach the host until it hosts again.
// The page registers no service worker.
// With a join key (COIL_LINK, the link with the key that the host showed): a page without it
// is refused and says why, a page of the link takes its seat with the key gone from its
// address, and the host quits.
// argv: the host's address (http://127.0.0.1:PORT/), the file to write the page's last.rec to.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { launch, newPage, until } from './lib_browser.mjs';

const [url, recOut, hostPid] = process.argv.slice(2);
const hostKey = (...k) => execFileSync('xdotool', ['key', '--delay', '20', ...k]);

const { browser, close } = await launch();
let failed = false;
try {
  if (process.env.COIL_LINK) {
    const link = new URL(process.env.COIL_LINK);
    link.search = '?name=keyed&touch';
    const without = await newPage(browser);
    await without.goto(url + '?name=nokey');
    await until(without, 'the page without the key is refused', () =>
      document.body.dataset.state === 'failed' &&
      document.getElementById('message').textContent.includes('asks for its join key'));
    const page = await newPage(browser);
    await page.goto(link.href);
    await until(page, 'the page of the link joins', () => document.body.dataset.joined === 'yes');
    if ((await page.evaluate(() => location.href)).includes('#'))
      throw new Error('the key stayed in the page\'s address');
    hostKey('1');
    await until(page, 'the host\'s game on the page', () => document.body.dataset.game === 'on');
    const pads = await page.$$eval('.dpad', (d) => d.map((p) => p.dataset.player));
    if (pads.join() !== '3') throw new Error(`the page with the key plays ${pads}, not 3`);
    hostKey('Escape');
    hostKey('Return');
    execFileSync('bash', ['-c', `. ${process.env.X_LIB}; x_wait_pixel 8 10 '#FFFFFF'`]);
    hostKey('9');
    await until(page, 'the page says the game has ended', () => document.body.dataset.state === 'ended');
    throw null;
  }
  const page = await newPage(browser);
  // Every service worker the page asks for, counted in the page (across its reloads).
  await page.evaluateOnNewDocument(() => {
    if (!navigator.serviceWorker) return;
    const register = navigator.serviceWorker.register.bind(navigator.serviceWorker);
    navigator.serviceWorker.register = (...args) => {
      sessionStorage.setItem('test:workers', String(Number(sessionStorage.getItem('test:workers')) + 1));
      return register(...args);
    };
  });
  await page.goto(url + '?name=webby&touch');
  await until(page, 'the page joins the host', () => document.body.dataset.joined === 'yes');
  // The waiting screen is drawn.
  await until(page, 'the waiting screen', () => {
    const c = document.getElementById('screen');
    return !c.hidden && coilTest.where('#FFFFFF') !== '';
  });
  if (hostPid) {
    process.kill(Number(hostPid), 'SIGKILL');
    await until(page, 'the page says the host has gone', () =>
      document.body.dataset.state === 'failed' &&
      document.getElementById('message').textContent.includes('the host has gone') &&
      document.getElementById('restart').textContent === 'Reload the page');
    throw null;
  }
  hostKey('1');
  await until(page, 'the host\'s game on the page', () => document.body.dataset.game === 'on');
  // Player 3's keys (i j l k): j ends the wait at the start, l turns later; each is given a
  // few passes (the snakes moving on the page) to take effect through the input delay.
  const watchSnakes = () => {
    window.snakes = () => ['#AA00AA', '#00AA00', '#AA0000'].map((c) => coilTest.where(c)).join();
  };
  await page.evaluate(watchSnakes);
  const moves = async (n) => {
    for (let i = 0; i < n; ++i) {
      const was = await page.evaluate(() => window.snakes());
      await until(page, 'the snakes move on the page', (w) => window.snakes() !== w, was);
    }
  };
  // The touch controls show the page's own player only: its left key, tapped, ends the wait
  // at the start; later the keyboard's l turns right (and the touch controls go).
  const pads = await page.$$eval('.dpad', (d) => d.map((p) => p.dataset.player));
  if (pads.join() !== '3') throw new Error(`touch pads for players ${pads}, not for 3 alone`);
  await page.click('.dpad button[data-key="106"]');
  await moves(6);
  await page.keyboard.press('l');
  await moves(6);
  // Behind another tab the page goes on reading the game (the snakes go on moving there, with
  // the browser's timers slowed), and is up to date again once shown.
  const other = await page.browserContext().newPage();
  await other.bringToFront();
  await until(page, 'the page hidden', () => document.visibilityState === 'hidden');
  await moves(10);
  await page.bringToFront();
  await until(page, 'the page shown', () => document.visibilityState === 'visible');
  await moves(3);
  await other.close();
  // Reloaded mid-game, the page comes back with its reconnect token, kept in the tab's session
  // storage, and takes its seat again: its i (up) steers player 3 once more.
  if (!(await page.evaluate(() => sessionStorage.getItem('coil:net.token'))))
    throw new Error('no reconnect token kept in the tab');
  await page.reload();
  await until(page, 'the page back in the game', () => document.body.dataset.game === 'on');
  await page.evaluate(watchSnakes);
  await moves(6);
  await page.keyboard.press('i');
  await moves(6);
  hostKey('Escape');
  const rec = await until(page, 'the page keeps the game', () => localStorage.getItem('coil:last.rec'));
  fs.writeFileSync(recOut, Buffer.from(rec, 'base64'));
  hostKey('Return');
  execFileSync('bash', ['-c', `. ${process.env.X_LIB}; x_wait_pixel 8 10 '#FFFFFF'`]);
  // Reloaded, the page keeps none of the host's settings as its own and joins again.
  await page.reload();
  await until(page, 'the page joins again', () => document.body.dataset.joined === 'yes' &&
    !document.getElementById('screen').hidden);
  const kept = await page.evaluate(() => localStorage.getItem('coil:coil.cfg'));
  if (kept !== null) throw new Error('the page kept the host\'s settings as its own');
  // A page the host served asks for no service worker, which the host does not serve.
  const workers = await page.evaluate(() => sessionStorage.getItem('test:workers'));
  if (workers !== null) throw new Error('the page served by the host asked for a service worker');
  hostKey('9');
  await until(page, 'the page says the game has ended', () => document.body.dataset.state === 'ended');
  // Its status line does not promise a reload that cannot reach a host that is gone.
  const status = await page.evaluate(() => document.getElementById('status').textContent);
  if (!/a reload reaches it only when it hosts again/.test(status))
    throw new Error('the status line after the host quit says: ' + status);
  await page.done();
} catch (e) {
  if (e !== null) {
    console.error('FAIL:', e.message);
    failed = true;
  }
} finally {
  await close();
}
process.exit(failed ? 1 : 0);
