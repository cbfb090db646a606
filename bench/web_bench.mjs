// Figures of coilweb in Debian's headless chromium: the size of the built folder, the time from
// page load to the drawn main menu, and the processor use of the whole browser (every process
// of it, from /proc) in the menu, in a paused game and in a game at 20 ticks a second, and the
// delay that game calibrates.
//   node bench/web_bench.mjs SITE-DIR          (`make bench-web`)
import fs from 'node:fs';
import path from 'node:path';
import * as b from '../tests/web/lib_browser.mjs';
import { cpuStart, cpuSince } from './browser_cpu.mjs';

const SITE = path.resolve(process.argv[2] || 'build-web/site');
const LOADS = 10;
const SECONDS = 10;
const SETTLE_SECONDS = 5;

const say = (s) => process.stderr.write(`bench-web: ${s}\n`);

function folderBytes(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).reduce((n, e) => {
    const p = path.join(dir, e.name);
    return n + (e.isDirectory() ? folderBytes(p) : fs.statSync(p).size);
  }, 0);
}

// Processor use over SECONDS: all of the browser's processes, and its renderers alone.
async function cpuPercent(pid) {
  const m = cpuStart(pid);
  await new Promise((r) => setTimeout(r, SECONDS * 1000));
  const { all, renderer } = cpuSince(m);
  return `${all.toFixed(1)} % (renderer ${renderer.toFixed(1)} %)`;
}

// Records when the main menu first stands complete on the canvas: checked after every picture.
const STAMP_MENU = `(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    put.apply(this, arguments);
    if (window.coilMenuAt === undefined && coilTest.menuShown()) window.coilMenuAt = performance.now();
  };
})();`;

const median = (xs) => [...xs].sort((a, c) => a - c)[Math.floor(xs.length / 2)];

const server = await b.serve(SITE);
const chromium = await b.launch();
const rows = [];
try {
  rows.push(['built folder', `${(folderBytes(SITE) / 1024).toFixed(0)} KiB`]);

  const loads = [];
  for (let i = 0; i < LOADS; ++i) {
    const page = await b.newPage(chromium.browser);
    await page.evaluateOnNewDocument(STAMP_MENU);
    await page.goto(server.url);
    await b.waitMenu(page);
    loads.push(await b.until(page, 'the menu time', () => window.coilMenuAt));
    await page.done();
  }
  rows.push(['page load to drawn menu, median', `${median(loads).toFixed(0)} ms`]);
  rows.push(['page load to drawn menu, worst', `${Math.max(...loads).toFixed(0)} ms`]);

  const pid = chromium.browser.process().pid;
  say(`idle browser for ${SECONDS} s`);
  rows.push(['processor, browser without the page', await cpuPercent(pid)]);

  // Four computer players at 20 ticks a second (delay 50 ms), no random walls.
  const page = await b.newPage(chromium.browser);
  await page.goto(server.url + 'blank');
  const shipped = fs.readFileSync(new URL('../data/coil.cfg', import.meta.url), 'latin1')
    .split('\r\n');
  Object.entries({ 1: 20, 2: 50, 3: 4, 4: 4, 5: 0 }).forEach(([n, v]) => (shipped[n - 1] = v));
  await b.storeSettings(page, shipped.join('\r\n'));
  await page.goto(server.url);
  await b.waitMenu(page);
  // The browser's optimising compiler works on the program for a few seconds after the load.
  say(`main menu: ${SETTLE_SECONDS} s to settle, then ${SECONDS} s`);
  await new Promise((r) => setTimeout(r, SETTLE_SECONDS * 1000));
  rows.push(['processor, main menu', await cpuPercent(pid)]);
  await b.keys(page, '1');
  await b.until(page, 'the game', () => coilTest.where('#AA00AA'));
  say(`paused game for ${SECONDS} s`);
  rows.push(['processor, paused game', await cpuPercent(pid)]);
  await b.keys(page, ' ');
  say(`game at 20 ticks/s for ${SECONDS} s`);
  rows.push(['processor, game at 20 ticks/s', await cpuPercent(pid)]);
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state !== 'running') throw new Error(`the program ended during the game (${state})`);
  // The game calibrated its delay against the clock so as to keep 20 ticks a second: the
  // delay it found shows how far the browser's waits and clock are from the program's.
  await b.keys(page, 'Escape');
  await b.until(page, 'the end screen',
    () => coilTest.pixel(9, 460) === '#FFFFFF' && coilTest.pixel(8, 10) !== '#FFFFFF');
  await b.keys(page, 'Enter');
  await b.waitMenu(page);
  await b.keys(page, '9');
  await b.until(page, 'the end', () => document.body.dataset.state === 'ended');
  rows.push(['delay calibrated for 20 ticks/s (50 ms is exact)',
    `${(await b.storedSettings(page))[1]} ms`]);
  await page.done();
} finally {
  await chromium.close();
  server.close();
}
const width = Math.max(...rows.map((r) => r[0].length));
for (const [name, value] of rows) console.log(`${name.padEnd(width)}  ${value}`);
console.log(`(processor: all of chromium's processes, headless, ${SECONDS} s each; 100 % is one core)`);
