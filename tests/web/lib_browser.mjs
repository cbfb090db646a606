// coilweb in Debian's headless chromium: a static server for the built folder, a browser, and
// the canvas read as a player sees it. Every wait polls for what it expects until a deadline.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.COIL_CHROMIUM || '/usr/bin/chromium';
// COIL_BROWSER=firefox: firefox-esr through WebDriver BiDi instead (COIL_FIREFOX: its path).
export const BROWSER = process.env.COIL_BROWSER === 'firefox' ? 'firefox' : 'chrome';
export const FIREFOX = process.env.COIL_FIREFOX || '/usr/bin/firefox-esr';
export const TIMEOUT_MS = 20000;

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the folder on 127.0.0.1 at a free port, as any static web server would.
export function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    // An empty page of the same address, from which a test reaches the page's storage.
    if (name === '/blank') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!DOCTYPE html>');
      return;
    }
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
    });
  });
}

// Chromium without any traffic of its own; the sandbox needs a user other than root.
// network: false leaves the browser's network events unwatched (a benchmark that does not
// want to measure their reporting); puppeteer's requests and responses are then unknown.
export async function launch({ network = true } = {}) {
  if (BROWSER === 'firefox') {
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: FIREFOX, headless: true,
      defaultViewport: { width: 800, height: 600 },
    });
    return { browser, close: () => browser.close() };
  }
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-gpu', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'coilweb-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, args, userDataDir, networkEnabled: network,
    defaultViewport: { width: 800, height: 600 },
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return { browser, close };
}

// What the tests read in the page, put there before the page's own script runs: the canvas
// as a player sees it.
const PAGE_SIDE = {
  // The colour of a canvas pixel as "#RRGGBB".
  pixel(x, y) {
    const d = document.getElementById('screen').getContext('2d').getImageData(x, y, 1, 1).data;
    return '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('')
      .toUpperCase();
  },
  // The main menu is drawn: the "M" of its first line at (8, 10), the prompt ">" at (9, 460).
  menuShown() {
    const c = document.getElementById('screen');
    return !c.hidden && c.width === 640 && coilTest.pixel(8, 10) === '#FFFFFF' &&
      coilTest.pixel(9, 460) === '#FFFFFF';
  },
  // Where the pixels of one colour lie: their count and a checksum of their places.
  where(colour) {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16));
    let n = 0, sum = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] === rgb[0] && d[i + 1] === rgb[1] && d[i + 2] === rgb[2]) {
        ++n;
        sum = (sum * 31 + i) % 1000000007;
      }
    }
    return n ? `${n}:${sum}` : '';
  },
  // The lit and dark pixels of an area, corners inclusive, as "#" and ".".
  area(x1, y1, x2, y2) {
    const d = document.getElementById('screen').getContext('2d')
      .getImageData(x1, y1, x2 - x1 + 1, y2 - y1 + 1).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += d[i] || d[i + 1] || d[i + 2] ? '#' : '.';
    return s;
  },
};
const PAGE_SIDE_SOURCE = 'window.coilTest = {' +
  Object.values(PAGE_SIDE).map((f) => f.toString()).join(',') + '};';

// A page in a browser context of its own (its own storage), whose messages (the console) are
// kept for failure reports.
export async function newPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push(String(e)));
  page.log = log;
  page.done = () => context.close();
  await page.evaluateOnNewDocument(PAGE_SIDE_SOURCE);
  return page;
}

// Waits until fn(...args) in the page gives a true value, and returns that value. fn may use
// coilTest.
export async function until(page, what, fn, ...args) {
  try {
    const handle = await page.waitForFunction(fn, { timeout: TIMEOUT_MS, polling: 20 }, ...args);
    return await handle.jsonValue();
  } catch (e) {
    throw new Error(`${what}: not within ${TIMEOUT_MS} ms (page said: ${page.log.join(' | ')})`);
  }
}

export async function waitMenu(page) {
  await until(page, 'the main menu', () => coilTest.menuShown());
}

// Types keys as a player does, each one a press and a release.
export async function keys(page, ...names) {
  for (const k of names) await page.keyboard.press(k);
}

// The settings file kept in the page's storage, as lines; null when none is kept.
export async function storedSettings(page) {
  const v = await page.evaluate(() => localStorage.getItem('coil:coil.cfg'));
  return v === null ? null : Buffer.from(v, 'base64').toString('latin1').split(/\r\n|\r|\n/);
}

// Keeps a settings file in the page's storage (for the next load of the page).
export async function storeSettings(page, text) {
  const b64 = Buffer.from(text, 'latin1').toString('base64');
  await page.evaluate((v) => localStorage.setItem('coil:coil.cfg', v), b64);
}
