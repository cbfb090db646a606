// The page side of coilweb, put at the start of coilweb.js: the canvas, the program's waits,
// the files kept in the browser's storage and the program's end, and everything around the
// canvas: the keys, the touch controls, the game controllers, the status line, help and full
// screen. The page (web/index.html) holds the canvas #screen, an empty #message and the
// places of the controls.

// The game folder in the program's file system, with the data files preloaded into it.
const COIL_DIR = '/coil';
// Files the program wrote into the game folder are kept in localStorage, one key each, as
// base64. localStorage is written at once and whole, also while the page is being left.
const COIL_STORE = 'coil:';

const coilPage = {
  canvas: null,
  ctx: null,
  image: null,
  pending: null,   // resolves the program's current wait
  timer: 0,
  waitId: 0,
  ending: false,   // the program is on its way out
  ended: false,
  // A network game that its host's side ended (the host ended it, went, or refused the page).
  hostGone: false,
  errors: [],      // what the program wrote to stderr
  channel: new MessageChannel(),
  shown: false,    // the first picture is on the canvas
  frameAsked: false,  // the program waits for an animation frame to draw in
  // What the program says of itself (platform/web/web_backend.cpp hands it over).
  state: { inGame: false, paused: false, started: false, replay: false, digits: true,
           first: 1, last: 0, keys: [null, [], [], [], []] },
  touch: false,    // the touch controls are shown
  seats: [null, null, null, null, null],  // game controllers in seats 1..4
  key: '',         // the host's join key from the link, in memory only
};

coilPage.storage = function () {
  try {
    return window.localStorage;
  } catch (e) {
    return null;
  }
};

// The name of a file right in the game folder, or null for any other path. A relative path
// counts from the current folder, as the program gives it.
coilPage.storedName = function (path) {
  const p = PATH.normalize(path.startsWith('/') ? path : FS.cwd() + '/' + path);
  if (!p.startsWith(COIL_DIR + '/')) return null;
  const name = p.slice(COIL_DIR.length + 1);
  return name && !name.includes('/') ? name : null;
};

// A network game's reconnect token is the tab's own (its session storage): a reload takes the
// seat back, another tab of the same host is another player.
const COIL_TAB_FILES = ['net.token'];

coilPage.tabStorage = function () {
  try {
    return window.sessionStorage;
  } catch (e) {
    return null;
  }
};

coilPage.storeOf = function (name) {
  return COIL_TAB_FILES.includes(name) ? coilPage.tabStorage() : coilPage.storage();
};

// Puts the file as it is now into storage; throws when storage takes nothing.
coilPage.keep = function (path) {
  const name = coilPage.storedName(path);
  if (name === null) return;
  const bytes = FS.readFile(COIL_DIR + '/' + name);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  const store = coilPage.storeOf(name);
  if (!store) throw new Error('no storage');
  store.setItem(COIL_STORE + name, btoa(text));
};

coilPage.forget = function (path) {
  const name = coilPage.storedName(path);
  const store = name === null ? null : coilPage.storeOf(name);
  if (name !== null && store) store.removeItem(COIL_STORE + name);
};

// The stored files replace the shipped ones. A value that is no base64 comes back as its
// characters, so that the program finds the damage and reports it.
coilPage.restore = function () {
  for (const store of [coilPage.storage(), coilPage.tabStorage()]) {
    if (store) coilPage.restoreFrom(store, store === coilPage.tabStorage());
  }
};

coilPage.restoreFrom = function (store, tab) {
  for (let i = 0; i < store.length; ++i) {
    const key = store.key(i);
    if (!key.startsWith(COIL_STORE)) continue;
    const name = key.slice(COIL_STORE.length);
    if (!name || name === '.' || name === '..' || name.includes('/')) continue;
    if (COIL_TAB_FILES.includes(name) !== tab) continue;
    const value = store.getItem(key);
    let text;
    try {
      text = atob(value);
    } catch (e) {
      text = value;
    }
    const bytes = new Uint8Array(text.length);
    for (let j = 0; j < text.length; ++j) bytes[j] = text.charCodeAt(j) & 0xFF;
    FS.writeFile(COIL_DIR + '/' + name, bytes);
  }
};

coilPage.forgetAll = function () {
  const store = coilPage.storage();
  if (!store) return;
  const keys = [];
  for (let i = 0; i < store.length; ++i)
    if (store.key(i).startsWith(COIL_STORE)) keys.push(store.key(i));
  keys.forEach((k) => store.removeItem(k));
};

// After every change of a file in the game folder storage holds the same: a written file at
// its close, a renamed one at its rename, a removed one at its removal. When storage fails the
// call fails with an I/O error, so that the program reports it as it reports a full disk.
coilPage.watchFiles = function () {
  const guard = (work) => {
    try {
      work();
    } catch (e) {
      throw new FS.ErrnoError(29);  // EIO
    }
  };
  const close = FS.close;
  FS.close = function (stream) {
    const path = stream.path;
    const wrote = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
    const result = close.apply(FS, arguments);
    if (wrote) guard(() => coilPage.keep(path));
    return result;
  };
  const rename = FS.rename;
  FS.rename = function (from, to) {
    const result = rename.apply(FS, arguments);
    guard(() => {
      coilPage.keep(to);
      coilPage.forget(from);
    });
    return result;
  };
  const unlink = FS.unlink;
  FS.unlink = function (path) {
    const result = unlink.apply(FS, arguments);
    guard(() => coilPage.forget(path));
    return result;
  };
};

coilPage.wakeUp = function () {
  const resolve = coilPage.pending;
  if (!resolve || coilPage.ended) return;
  coilPage.pending = null;
  clearTimeout(coilPage.timer);
  resolve();
};

coilPage.channel.port1.onmessage = (e) => {
  if (e.data === coilPage.waitId) coilPage.wakeUp();
};

// A page served by a host of coilgfx joins its games: the host answers this address with its
// program; any other server has nothing there, and the page is the local game.
coilPage.hostCheck = location.protocol === 'http:'
  ? fetch('/coil-host', { cache: 'no-store' }).then((r) => (r.ok ? r.json() : null))
    .catch(() => null)
  : Promise.resolve(null);

// The host to join as "ADDRESS:PORT", the player's name (?name=) and the host's join key
// (#key=), a line each; empty for the local game. The key comes in the link's fragment, which
// no server sees; it leaves the address bar and the history at once and is kept in the page's
// memory only (the reload button puts it back for the one reload).
Module.coilHost = async function () {
  const m = await coilPage.hostCheck;
  if (!m || m.program !== 'coilgfx') return '';
  coilPage.joined = true;
  document.body.dataset.joined = 'yes';
  const name = new URLSearchParams(location.search).get('name') || 'browser';
  const fragment = new URLSearchParams(location.hash.slice(1));
  if (fragment.has('key')) {
    coilPage.key = fragment.get('key');
    history.replaceState(history.state, '', location.pathname + location.search);
  }
  return location.hostname + ':' + (location.port || '80') + '\n' + name +
    (coilPage.key ? '\n' + coilPage.key : '');
};

// withRestart: a button that starts again from the shipped settings; 'reload': one that
// reloads the page (a network game, whose host may be back).
coilPage.show = function (text, withRestart) {
  const box = document.getElementById('message');
  box.textContent = '';
  const inner = document.createElement('div');
  box.appendChild(inner);
  const p = document.createElement('pre');
  p.textContent = text;
  inner.appendChild(p);
  if (withRestart) {
    const b = document.createElement('button');
    b.id = 'restart';
    const reload = withRestart === 'reload';
    b.textContent = reload ? 'Reload the page' : 'Start again from the shipped settings';
    b.onclick = () => {
      if (!reload) coilPage.forgetAll();
      if (reload && coilPage.key) {
        history.replaceState(history.state, '',
          location.pathname + location.search + '#key=' + encodeURIComponent(coilPage.key));
      }
      location.reload();
    };
    inner.appendChild(b);
  }
  coilPage.canvas.hidden = true;
  document.getElementById('loading').hidden = true;
  box.hidden = false;
  coilPage.showState();
  if (withRestart) document.getElementById('restart').focus();
};

coilPage.finish = function (status) {
  if (coilPage.ended) return;
  coilPage.ended = true;
  clearTimeout(coilPage.timer);
  const report = coilPage.errors.join('\n');
  document.body.dataset.state = status === 0 ? 'ended' : 'failed';
  // A network game ends without a report when its player leaves with Esc: the host plays on.
  coilPage.hostGone = coilPage.joined && report !== '';
  if (status === 0 && !report)
    coilPage.show(coilPage.joined
      ? 'You left the network game. Reload the page to join the host again.'
      : 'The game has ended. Reload the page to play again.', false);
  else
    coilPage.show(report || 'The game ended with status ' + status + '.',
                  status !== 0 && (coilPage.joined ? 'reload' : true));
};

Module.coilCanvasSize = function (w, h) {
  const c = coilPage.canvas;
  c.width = w;
  c.height = h;
  coilPage.ctx = c.getContext('2d', { alpha: false });
  coilPage.image = null;
  coilPage.fit();
};

// The picture lives in the program's memory; the canvas takes the changed area from there.
Module.coilBlit = function (pixels, x, y, w, h) {
  const c = coilPage.canvas;
  let image = coilPage.image;
  if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels) {
    const data = new Uint8ClampedArray(HEAPU8.buffer, pixels, c.width * c.height * 4);
    image = coilPage.image = new ImageData(data, c.width, c.height);
  }
  coilPage.ctx.putImageData(image, 0, 0, x, y, w, h);
  if (!coilPage.shown) {
    coilPage.shown = true;
    document.getElementById('loading').hidden = true;
    coilPage.fit();
    coilPage.showState();
  }
};

// The program's screen has changed: the browser's next animation frame puts the changes onto
// the canvas, once, however often the program changes it before the frame comes. A hidden page
// has no animation frames: there the program draws at once (false), and a frame asked for
// before the page was hidden is drawn as it goes.
Module.coilFrame = function () {
  if (document.hidden) return false;
  coilPage.frameAsked = true;
  requestAnimationFrame(coilPage.frame);
  return true;
};

coilPage.frame = function () {
  if (!coilPage.frameAsked) return;
  coilPage.frameAsked = false;
  if (!coilPage.ended) Module._coil_frame();
};

document.addEventListener('visibilitychange', () => {
  if (document.hidden) coilPage.frame();
});

// A wait of the program: a timer, ended early by a key. A wait of 0 only lets the browser run
// once (a message, which no timer clamping delays).
Module.coilWait = function (ms) {
  return new Promise((resolve) => {
    if (coilPage.ended) return;
    coilPage.pending = resolve;
    const id = ++coilPage.waitId;
    if (ms > 0)
      coilPage.timer = setTimeout(coilPage.wakeUp, ms);
    else
      coilPage.channel.port2.postMessage(id);
  });
};

Module.coilWake = function () {
  coilPage.wakeUp();
};

// Full screen takes the whole page, so that the status line and the touch controls stay.
Module.coilToggleFullscreen = function () {
  const app = document.getElementById('app');
  if (document.fullscreenElement)
    document.exitFullscreen();
  else if (app.requestFullscreen)
    app.requestFullscreen().catch(() => {});
};

Module.coilEnding = function () {
  coilPage.ending = true;
};

Module.print = (text) => console.log(text);
Module.printErr = (text) => {
  coilPage.errors.push(text);
  console.error(text);
};

// Every end of the program (exit, or a failure with its report) passes here once it is on its
// way out; the exit of main's first wait, which only puts main aside, does not.
Module.quit = function (status, toThrow) {
  if (coilPage.ending) coilPage.finish(status);
  throw toThrow;
};

Module.onAbort = function (what) {
  coilPage.ending = true;
  coilPage.errors.push('coilweb stopped: ' + what);
  coilPage.finish(1);
};

// The program ends by an exception of its own, from within the wait it came back from: the
// wait's promise takes it, so that the browser reports no failure of the page.
coilPage.quietEnd = function () {
  if (typeof Asyncify === 'undefined' || !Asyncify.handleAsync) return;
  Asyncify.handleAsync = function (startAsync) {
    return Asyncify.handleSleep((wakeUp) => {
      startAsync().then(wakeUp).catch((e) => {
        if (!(e instanceof ExitStatus)) throw e;
      });
    });
  };
};

Module.onRuntimeInitialized = function () {
  coilPage.quietEnd();
  coilPage.canvas = document.getElementById('screen');
  coilPage.restore();
  coilPage.watchFiles();
  FS.chdir(COIL_DIR);
  document.body.dataset.state = 'running';
  coilPage.setUp();
};

// Leaving or closing the page ends the program as closing the window does: the settings are
// written (and so kept) before the page goes.
window.addEventListener('pagehide', () => {
  if (coilPage.ended || !document.body.dataset.state) return;
  try {
    Module._coil_page_closed();
  } catch (e) {
    if (!(e instanceof ExitStatus)) throw e;
  }
});

// ---- Around the canvas ----

// The upper half of the PC character set, for showing a player's keys.
const COIL_CP437_HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
const COIL_DIRECTIONS = ['', 'up', 'left', 'right', 'down'];
const COIL_ARROWS = ['', '\u2191', '\u2190', '\u2192', '\u2193'];

coilPage.keyLabel = function (byte) {
  if (byte === 32) return 'space';
  if (byte > 32 && byte < 127) return String.fromCharCode(byte);
  if (byte >= 128) return COIL_CP437_HIGH[byte - 128];
  return '#' + byte;
};

// The text of a key press into the program's buffers: its name or character, and its place.
coilPage.putText = function (i, text) {
  const ptr = Module._coil_page_text(i);
  const bytes = new TextEncoder().encode(text).subarray(0, 63);
  HEAPU8.set(bytes, ptr);
  HEAPU8[ptr + bytes.length] = 0;
};

coilPage.running = function () {
  return !coilPage.ended && !coilPage.ending && document.body.dataset.state === 'running';
};

// A key byte as the keyboard would give it, from a touch control or the touch keyboard.
coilPage.press = function (byte) {
  if (coilPage.running()) Module._coil_press(byte);
};

// A key of the keyboard, named as the browser names it; whether the game took it.
coilPage.sendKey = function (key, code, e) {
  if (!coilPage.running()) return false;
  coilPage.putText(0, key);
  coilPage.putText(1, code || '');
  return Module._coil_key(e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0, e.metaKey ? 1 : 0,
                          e.repeat ? 1 : 0) !== 0;
};

// The player's key for a direction (1 up, 2 left, 3 right, 4 down), 0 when it has none.
coilPage.playerKey = function (player, pos) {
  const k = coilPage.state.keys[player];
  return (k && k[pos - 1]) || 0;
};

// '?' is the game's while it reads player keys, or in a game where a player has it as a key.
coilPage.questionIsGames = function () {
  const st = coilPage.state;
  if (!st.inGame) return !st.digits;
  return st.keys.some((k) => k && k.includes(63));
};

coilPage.onKey = function (e) {
  const help = document.getElementById('help');
  if (help.open) {
    if (e.key === '?') {
      help.close();
      e.preventDefault();
    }
    return;
  }
  const t = e.target;
  const typing = t && t.id === 'typing';
  // Keys on the page's own buttons and fields are theirs.
  if (!typing && t && t !== document.body && t !== document.documentElement &&
      t !== coilPage.canvas)
    return;
  // A keyboard is there: the touch controls go, until the screen is touched again.
  if (e.isTrusted && !typing && e.key !== 'Unidentified') coilPage.setTouch(false);
  if (e.key === '?' && !e.ctrlKey && !e.altKey && !coilPage.questionIsGames()) {
    coilPage.openHelp();
    e.preventDefault();
    return;
  }
  // The touch keyboard's characters come with its input events.
  if (typing && e.key.length === 1) return;
  // The browser keeps its own shortcuts (Ctrl+R, Ctrl+W) even when the game also took the
  // key; any other key the game took does nothing else, so that arrows and Backspace neither
  // scroll nor leave the page.
  if (coilPage.sendKey(e.key, e.code, e) && !(e.ctrlKey && !e.altKey)) e.preventDefault();
};

// The touch keyboard: a hidden field that brings the device's keyboard up.
coilPage.onTyping = function () {
  const field = document.getElementById('typing');
  for (const ch of field.value) coilPage.sendKey(ch, '', {});
  field.value = '';
};

// ---- The screen's scale ----

// Each pixel a sharp block from 1:1 upwards; below 1:1 the picture is smoothed, which keeps
// every row of the letters.
coilPage.fit = function () {
  const c = coilPage.canvas;
  if (!c) return;
  const box = c.getBoundingClientRect();
  const scale = Math.min(box.width / c.width, box.height / c.height) *
    (window.devicePixelRatio || 1);
  c.classList.toggle('smooth', scale < 1);
};

// ---- The status line ----

coilPage.statusText = function () {
  const st = coilPage.state;
  const state = document.body.dataset.state;
  // A reload asks the host that served the page, which is gone once it ends its program.
  if (coilPage.hostGone && state === 'ended')
    return 'the host has ended the game: a reload reaches it only when it hosts again';
  if (coilPage.hostGone) return 'the network game has stopped: the report says why; ' +
    'a reload reaches the host only while it still runs';
  if (state === 'ended')
    return coilPage.joined ? 'you left the network game: reload to join again'
      : 'the game has ended: reload to play again';
  if (state === 'failed') return 'the game has stopped: the report says why';
  if (!coilPage.shown) return 'loading';
  if (coilPage.joined) {
    if (!st.inGame) return 'network game: waiting for the host';
    return st.paused ? 'network game, paused' : 'network game: p pauses, Esc leaves';
  }
  if (st.replay) return st.paused ? 'replay, held: p goes on' : 'replay';
  if (!st.inGame) return '';
  if (st.paused) return st.started ? 'paused: any key goes on' : 'press a key to start';
  return 'playing: p pauses, Esc ends the game';
};

// ---- Touch controls ----

coilPage.touchKey = function (label, byte, name) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'touchkey';
  b.textContent = label;
  b.dataset.key = String(byte);
  if (name) b.setAttribute('aria-label', name);
  return b;
};

// A direction pad for a player: the player's own keys for up, left, right and down.
coilPage.dpad = function (player) {
  const pad = document.createElement('div');
  pad.className = 'dpad';
  pad.dataset.player = String(player);
  const title = document.createElement('span');
  title.className = 'title';
  title.textContent = 'player ' + player;
  pad.appendChild(title);
  for (let pos = 1; pos <= 4; ++pos) {
    const byte = coilPage.playerKey(player, pos);
    if (!byte) continue;
    const b = coilPage.touchKey(COIL_ARROWS[pos] + ' ' + coilPage.keyLabel(byte), byte,
                                'player ' + player + ' ' + COIL_DIRECTIONS[pos]);
    b.dataset.pos = String(pos);
    pad.appendChild(b);
  }
  return pad;
};

coilPage.setTouch = function (on) {
  if (coilPage.touch === on) return;
  coilPage.touch = on;
  coilPage.layout = '';
  coilPage.showState();
};

// The controls of the moment: in a game a pad per human player that fits (two in landscape,
// one at each side; in portrait below the arena), p and Esc; in the menus the keys they take.
coilPage.layOutTouch = function () {
  const st = coilPage.state;
  const left = document.getElementById('side-left');
  const right = document.getElementById('side-right');
  const below = document.getElementById('below');
  const row = document.getElementById('keyrow');
  const on = coilPage.touch && coilPage.running() && coilPage.shown;
  const landscape = window.innerWidth > window.innerHeight;
  const humans = [];
  for (let p = st.first; p <= st.last && p <= 4; ++p) humans.push(p);
  const layout = JSON.stringify([on, landscape, st.inGame, st.digits, humans, st.keys]);
  if (layout === coilPage.layout) return;
  coilPage.layout = layout;
  for (const el of [left, right, below, row]) {
    el.textContent = '';
    el.hidden = true;
  }
  if (!on) return;
  row.hidden = false;
  if (st.inGame) {
    const pads = humans.slice(0, 2).map((p) => coilPage.dpad(p));
    if (landscape) {
      if (pads.length === 1) right.appendChild(pads[0]);
      else if (pads.length === 2) {
        left.appendChild(pads[0]);
        right.appendChild(pads[1]);
      }
      left.hidden = !left.firstChild;
      right.hidden = !right.firstChild;
    } else if (pads.length) {
      pads.forEach((pad) => below.appendChild(pad));
      below.hidden = false;
    }
    row.appendChild(coilPage.touchKey('p', 112, 'p: pause'));
    row.appendChild(coilPage.touchKey('Esc', 27, 'Esc: end the game'));
  } else {
    for (const d of '1234567890a') row.appendChild(coilPage.touchKey(d, d.charCodeAt(0)));
    row.appendChild(coilPage.touchKey('\u232b', 8, 'Backspace'));
    row.appendChild(coilPage.touchKey('Enter', 13));
    row.appendChild(coilPage.touchKey('Esc', 27));
    const kb = coilPage.touchKey('\u2328', 0, 'keyboard: type any key');
    kb.id = 'keyboard-button';
    row.appendChild(kb);
  }
  coilPage.fit();
};

coilPage.onTouchKey = function (e) {
  const b = e.target.closest('button.touchkey, .dpad button');
  if (!b) return;
  e.preventDefault();
  if (b.id === 'keyboard-button') {
    document.getElementById('typing').focus();
    return;
  }
  coilPage.press(Number(b.dataset.key));
};

// A swipe on the arena turns the first human player's snake.
coilPage.swipe = { id: null, x: 0, y: 0 };
coilPage.onSwipeStart = function (e) {
  if (e.pointerType === 'mouse') return;
  coilPage.setTouch(true);
  coilPage.swipe = { id: e.pointerId, x: e.clientX, y: e.clientY };
  e.preventDefault();
};
coilPage.onSwipeEnd = function (e) {
  const s = coilPage.swipe;
  if (s.id !== e.pointerId) return;
  coilPage.swipe = { id: null, x: 0, y: 0 };
  const st = coilPage.state;
  const dx = e.clientX - s.x, dy = e.clientY - s.y;
  if (!st.inGame || st.first > st.last || Math.max(Math.abs(dx), Math.abs(dy)) < 24) return;
  const pos = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 3 : 2) : (dy > 0 ? 4 : 1);
  const byte = coilPage.playerKey(st.first, pos);
  if (byte) coilPage.press(byte);
};

// ---- Game controllers (the Gamepad API), as coilgfx reads them ----

// The stick presses a direction beyond PRESS from the centre, again only once back within
// RELEASE or turned to another direction; a held direction gives way to a neighbour only
// beyond 55 degrees (TURN) from it. Full travel is 1.
const COIL_PAD = { PRESS: 16000 / 32767, RELEASE: 10000 / 32767, TURN_NUM: 10, TURN_DEN: 7,
                   MOVING_READ_MS: 8, WAITING_READ_MS: 100 };
// Buttons of the standard mapping: the d-pad (as key positions), Start and Back.
const COIL_PAD_BUTTONS = [[12, 1], [14, 2], [15, 3], [13, 4], [9, 5], [8, 6]];

coilPage.stickDirection = function (held, x, y) {
  const r2 = x * x + y * y, ax = Math.abs(x), ay = Math.abs(y);
  const nearest = ax >= ay ? (x < 0 ? 2 : 3) : (y < 0 ? 1 : 4);
  if (held === 0) return r2 >= COIL_PAD.PRESS * COIL_PAD.PRESS ? nearest : 0;
  if (r2 < COIL_PAD.RELEASE * COIL_PAD.RELEASE) return 0;
  if (nearest === held) return held;
  const toward = held === 1 ? -y : held === 4 ? y : held === 2 ? -x : x;
  const other = nearest === 1 || nearest === 4 ? ay : ax;
  return other * COIL_PAD.TURN_DEN > Math.max(toward, 0) * COIL_PAD.TURN_NUM ? nearest : held;
};

coilPage.padName = function (id) {
  const cut = id.indexOf(' (');
  return (cut > 0 ? id.slice(0, cut) : id).trim() || '?';
};

coilPage.readPads = function () {
  if (!coilPage.running()) return;
  const found = navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [];
  const live = found.filter((g) => g && g.connected);
  // Controllers that went leave their seats; new ones take the first free seat.
  for (let s = 1; s <= 4; ++s) {
    const seat = coilPage.seats[s];
    if (seat && !live.some((g) => g.index === seat.index && g.id === seat.id)) {
      coilPage.seats[s] = null;
      Module._coil_pad_unseat(s);
    }
  }
  for (const g of live) {
    if (coilPage.seats.some((t) => t && t.index === g.index && t.id === g.id)) continue;
    const s = coilPage.seats.findIndex((t, i) => i >= 1 && !t);
    if (s < 1) break;
    const axes = g.axes || [];
    // A stick already off centre when the controller arrives presses nothing until let go.
    coilPage.seats[s] = { index: g.index, id: g.id, held: [],
                          stick: coilPage.stickDirection(0, axes[0] || 0, axes[1] || 0) };
    COIL_PAD_BUTTONS.forEach(([b], i) => {
      coilPage.seats[s].held[i] = !!(g.buttons[b] && g.buttons[b].pressed);
    });
    coilPage.putText(0, coilPage.padName(g.id));
    Module._coil_pad_seat(s);
  }
  for (let s = 1; s <= 4; ++s) {
    const seat = coilPage.seats[s];
    if (!seat) continue;
    const g = live.find((p) => p.index === seat.index);
    COIL_PAD_BUTTONS.forEach(([b, button], i) => {
      const down = !!(g.buttons[b] && g.buttons[b].pressed);
      if (down && !seat.held[i]) Module._coil_pad_press(s, button);
      seat.held[i] = down;
    });
    const axes = g.axes || [];
    const d = coilPage.stickDirection(seat.stick, axes[0] || 0, axes[1] || 0);
    if (d !== seat.stick && d !== 0) Module._coil_pad_press(s, d);
    seat.stick = d;
  }
};

coilPage.padLoop = function () {
  try {
    coilPage.readPads();
  } finally {
    const st = coilPage.state;
    const moving = st.inGame && !st.paused;
    if (!coilPage.ended)
      setTimeout(coilPage.padLoop,
                 moving ? COIL_PAD.MOVING_READ_MS : COIL_PAD.WAITING_READ_MS);
  }
};

// ---- Help ----

coilPage.openHelp = function () {
  const st = coilPage.state;
  const box = document.getElementById('help-players');
  box.textContent = '';
  const table = document.createElement('table');
  const head = table.insertRow();
  for (const h of ['player', '', ...COIL_DIRECTIONS.slice(1)]) {
    const th = document.createElement('th');
    th.textContent = h;
    head.appendChild(th);
  }
  for (let p = 1; p <= 4; ++p) {
    const row = table.insertRow();
    row.insertCell().textContent = String(p);
    row.insertCell().textContent = p < st.first ? 'computer' : p <= st.last ? 'human' : 'not playing';
    for (let pos = 1; pos <= 4; ++pos) {
      const byte = coilPage.playerKey(p, pos);
      const kbd = document.createElement('kbd');
      kbd.textContent = byte ? coilPage.keyLabel(byte) : '-';
      row.insertCell().appendChild(kbd);
    }
  }
  box.appendChild(table);
  const help = document.getElementById('help');
  if (help.open) return;
  // Closing the dialog gives the focus back at once to what had it when it opened: the canvas,
  // so that a key right after the closing is the game's, also before the close event comes.
  coilPage.canvas.focus();
  help.showModal();
};

// ---- The program's state ----

Module.coilState = function (ptr) {
  const b = HEAPU8.subarray(ptr, ptr + 19);
  const keys = [null];
  for (let p = 0; p < 4; ++p) keys.push(Array.from(b.subarray(3 + p * 4, 7 + p * 4)));
  coilPage.state = { inGame: !!(b[0] & 1), paused: !!(b[0] & 2), started: !!(b[0] & 4),
                     replay: !!(b[0] & 8), digits: !!(b[0] & 16), first: b[1], last: b[2],
                     keys };
  coilPage.showState();
};

coilPage.showState = function () {
  const text = coilPage.statusText();
  const status = document.getElementById('status');
  if (status.textContent !== text) status.textContent = text;
  document.body.dataset.game = coilPage.state.inGame ? 'on' : 'off';
  coilPage.layOutTouch();
};

coilPage.setUp = function () {
  const canvas = coilPage.canvas;
  window.addEventListener('keydown', coilPage.onKey);
  const typing = document.getElementById('typing');
  typing.addEventListener('input', coilPage.onTyping);
  for (const id of ['side-left', 'side-right', 'below', 'keyrow']) {
    const el = document.getElementById(id);
    el.addEventListener('pointerdown', coilPage.onTouchKey);
    // A key reached with the keyboard's Tab, pressed with Enter or Space.
    el.addEventListener('click', (e) => {
      if (e.detail === 0) coilPage.onTouchKey(e);
    });
    el.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  canvas.addEventListener('pointerdown', coilPage.onSwipeStart);
  canvas.addEventListener('pointerup', coilPage.onSwipeEnd);
  canvas.addEventListener('pointercancel', () => {
    coilPage.swipe = { id: null, x: 0, y: 0 };
  });
  window.addEventListener('touchstart', () => coilPage.setTouch(true), { passive: true });
  document.getElementById('help-button').addEventListener('click', () => coilPage.openHelp());
  // For browsers that give the focus back to nothing.
  document.getElementById('help').addEventListener('close', () => canvas.focus());
  document.getElementById('fullscreen-button').addEventListener('click', () => {
    Module.coilToggleFullscreen();
    canvas.focus();
  });
  const refit = () => {
    coilPage.fit();
    coilPage.layOutTouch();
  };
  if (window.ResizeObserver) new ResizeObserver(refit).observe(document.getElementById('stage'));
  window.addEventListener('resize', refit);
  // A touch screen without a keyboard known: the touch controls are there from the start.
  const params = new URLSearchParams(location.search);
  coilPage.setTouch(params.has('touch') ||
    (navigator.maxTouchPoints > 0 && matchMedia('(hover: none)').matches));
  canvas.focus();
  coilPage.showState();
  coilPage.padLoop();
};

// The page keeps itself in the browser's cache, so that it starts again with no network; a
// page a host served has no service worker there to ask for.
if ('serviceWorker' in navigator && window.isSecureContext) {
  coilPage.hostCheck.then((host) => {
    if (!host) navigator.serviceWorker.register('sw.js').catch(() => {});
  });
}
