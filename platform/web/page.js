// The page side of coilweb, put at the start of coilweb.js: the canvas, the program's waits,
// the files kept in the browser's storage and the program's end. The page (web/index.html)
// holds a canvas #screen and an empty #message.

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
  errors: [],      // what the program wrote to stderr
  channel: new MessageChannel(),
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

// Puts the file as it is now into storage; throws when storage takes nothing.
coilPage.keep = function (path) {
  const name = coilPage.storedName(path);
  if (name === null) return;
  const bytes = FS.readFile(COIL_DIR + '/' + name);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  const store = coilPage.storage();
  if (!store) throw new Error('no storage');
  store.setItem(COIL_STORE + name, btoa(text));
};

coilPage.forget = function (path) {
  const name = coilPage.storedName(path);
  const store = coilPage.storage();
  if (name !== null && store) store.removeItem(COIL_STORE + name);
};

// The stored files replace the shipped ones. A value that is no base64 comes back as its
// characters, so that the program finds the damage and reports it.
coilPage.restore = function () {
  const store = coilPage.storage();
  if (!store) return;
  for (let i = 0; i < store.length; ++i) {
    const key = store.key(i);
    if (!key.startsWith(COIL_STORE)) continue;
    const name = key.slice(COIL_STORE.length);
    if (!name || name === '.' || name === '..' || name.includes('/')) continue;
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

coilPage.show = function (text, withRestart) {
  const box = document.getElementById('message');
  box.textContent = '';
  const p = document.createElement('pre');
  p.textContent = text;
  box.appendChild(p);
  if (withRestart) {
    const b = document.createElement('button');
    b.id = 'restart';
    b.textContent = 'Start again from the shipped settings';
    b.onclick = () => {
      coilPage.forgetAll();
      location.reload();
    };
    box.appendChild(b);
  }
  coilPage.canvas.hidden = true;
  box.hidden = false;
  if (withRestart) document.getElementById('restart').focus();
};

coilPage.finish = function (status) {
  if (coilPage.ended) return;
  coilPage.ended = true;
  clearTimeout(coilPage.timer);
  const report = coilPage.errors.join('\n');
  document.body.dataset.state = status === 0 ? 'ended' : 'failed';
  if (status === 0 && !report)
    coilPage.show('The game has ended. Reload the page to play again.', false);
  else
    coilPage.show(report || 'The game ended with status ' + status + '.', status !== 0);
};

Module.coilCanvasSize = function (w, h) {
  const c = coilPage.canvas;
  c.width = w;
  c.height = h;
  coilPage.ctx = c.getContext('2d', { alpha: false });
  coilPage.image = null;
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
};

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

Module.coilToggleFullscreen = function () {
  if (document.fullscreenElement)
    document.exitFullscreen();
  else if (coilPage.canvas.requestFullscreen)
    coilPage.canvas.requestFullscreen();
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

Module.onRuntimeInitialized = function () {
  coilPage.canvas = document.getElementById('screen');
  coilPage.restore();
  coilPage.watchFiles();
  FS.chdir(COIL_DIR);
  document.body.dataset.state = 'running';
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
