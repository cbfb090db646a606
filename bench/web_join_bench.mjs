// Figures of a browser joining a coilgfx host (bench/web_join.sh starts the host under a virtual
// X server): the time from opening the host's address to the page's waiting screen, from the
// host's starting key to the game's first picture on the page, and the WebSocket's bytes per
// second each way while the page's player plays (a key every quarter second), counted from the
// browser's own record of the frames: their payload, the WebSocket framing, and 52 bytes of
// TCP/IP headers per frame; then, with the frames no longer recorded, the processor use of the
// browser over as long while the page's player plays on (all its processes; its renderer, the
// page, in the note). Prints rows of bench/run.sh's table.
// argv: the host's address, its tick rate, seconds to measure.
import { execFileSync } from 'node:child_process';
import { launch, newPage, until } from '../tests/web/lib_browser.mjs';
import { cpuStart, cpuSince } from './browser_cpu.mjs';

const [url, rate, seconds] = process.argv.slice(2);
const hostKey = (...k) => execFileSync('xdotool', ['key', '--delay', '20', ...k]);
const TCP_IP = 52;

// The browser tells nothing of its network to puppeteer: its reports of every WebSocket frame
// would be measured with the page.
const { browser, close } = await launch({ network: false });
try {
  const page = await newPage(browser);
  const cdp = await page.target().createCDPSession();
  await cdp.send('Network.enable');
  const bytes = { down: 0, up: 0 };
  const size = (f) => (f.opcode === 2 ? Buffer.from(f.payloadData, 'base64').length
    : Buffer.byteLength(f.payloadData));
  cdp.on('Network.webSocketFrameReceived', (e) => {
    const n = size(e.response);
    bytes.down += n + (n < 126 ? 2 : 4) + TCP_IP;
  });
  cdp.on('Network.webSocketFrameSent', (e) => {
    const n = size(e.response);
    bytes.up += n + (n < 126 ? 6 : 8) + TCP_IP;
  });
  const t0 = performance.now();
  await page.goto(url + '?name=bench');
  await until(page, 'the waiting screen', () => document.body.dataset.joined === 'yes' &&
    !document.getElementById('screen').hidden && coilTest.where('#FFFFFF') !== '');
  const joined = performance.now() - t0;
  const t1 = performance.now();
  hostKey('1');
  await until(page, 'the game on the page', () => document.body.dataset.game === 'on' &&
    coilTest.where('#AA0000') !== '');
  const picture = performance.now() - t1;
  await page.keyboard.press('j');
  bytes.down = bytes.up = 0;
  const turns = ['i', 'l', 'k', 'j'];
  const play = async () => {
    const start = performance.now();
    for (let i = 0; performance.now() - start < seconds * 1000; ++i) {
      await page.keyboard.press(turns[i % 4]);
      await new Promise((r) => setTimeout(r, 250));
    }
    return (performance.now() - start) / 1000;
  };
  const span = await play();
  await cdp.send('Network.disable');
  const cpu = cpuStart(browser.process().pid);
  await play();
  const used = cpuSince(cpu);
  hostKey('Escape');
  await until(page, 'the end of the game', () => localStorage.getItem('coil:last.rec') !== null);
  const kb = (n) => (n / span / 1024).toFixed(2);
  // The aims of a native client: 3 KB/s each way at 20 ticks a second, 12 KB/s at 128.
  const aim = Number(rate) >= 128 ? 12 : 3;
  const verdict = (n) => (n / span / 1024 <= aim ? 'ok' : 'MISS');
  console.log(`open the address -> waiting screen (${rate} ticks/s)|${joined.toFixed(0)} ms|||` +
    '|the page loaded from the host and joined');
  console.log(`host's start key -> first picture on the page|${picture.toFixed(0)} ms|||` +
    '|xdotool and the host\'s set-up included');
  console.log(`host -> browser, ${rate} ticks/s|${kb(bytes.down)} KB/s||<= ${aim} KB/s|` +
    `${verdict(bytes.down)}|payload, framing, TCP/IP headers`);
  console.log(`browser -> host, ${rate} ticks/s|${kb(bytes.up)} KB/s||<= ${aim} KB/s|` +
    `${verdict(bytes.up)}|a key every 250 ms`);
  // The page draws at most once per display refresh whatever the tick rate.
  const cpuAim = Number(rate) >= 128 ? 15 : 10;
  console.log(`processor of the browser, ${rate} ticks/s|${used.all.toFixed(1)} %||` +
    `<= ${cpuAim} %|${used.all <= cpuAim ? 'ok' : 'MISS'}|` +
    `renderer ${used.renderer.toFixed(1)} %, chromium headless`);
  hostKey('Return');
} finally {
  await close();
}
