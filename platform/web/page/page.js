// The page's half of the web platform (platform/web/PlatformWeb.cpp is the
// program's): it turns the query string into the program's command line,
// fetches the module, the images and a key file with progress, puts the
// files into the program's in-memory file system, runs the program, hands
// it the canvas's keys and sizes, shows its boxes and messages and, when it
// ends, its exit code and the files it wrote.
"use strict";

(() => {
  const $ = id => document.getElementById(id);
  const canvas = $("canvas");
  const frame = $("frame");
  const statusLine = $("status");
  const progress = $("progress");
  const messages = $("messages");
  // The program lives in the page's folder, and so do its images: paths
  // and messages name files by the URLs the page fetches them from.
  const base = new URL(".", location.href);
  // The program this page runs (index.html: quelvarn).
  const program = document.currentScript.dataset.program || "quelvarn";
  const programPath = new URL(program, base).href;
  const IMAGES = ["wall.jpg", "pillar.jpg", "sphere.jpg"];
  const TRACE_FILE = "trace.csv", RECORD_FILE = "record.keys";

  // The desktop's keys, by the DOM's names; their codes are the program's.
  const KEYS = {
    Enter: 13, Escape: 27, " ": 32, PageUp: 33, PageDown: 34, End: 35, Home: 36,
    ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40,
  };

  let running = false;
  let windowSize = null;  // the form's size, when not in fullscreen
  const held = new Set();

  function say(text) { statusLine.textContent = text; }

  function showMessage(line) {
    messages.hidden = false;
    messages.textContent += line + "\n";
  }

  // --- The command line ------------------------------------------------------

  // ?name=value becomes --name value, ?name becomes --name; the program
  // checks them as the desktop's command line. The files of ?trace and
  // ?record are offered for download at the end; ?replay's is fetched from
  // beside the page.
  function commandLine() {
    const args = [];
    let replay = null, trace = false, record = false;
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (name === "replay") {
        replay = value;
        args.push("--replay", value === "" ? "" : new URL(value, base).href);
      } else if (name === "trace") {
        trace = true;
        args.push("--trace", TRACE_FILE);
      } else if (name === "record") {
        record = true;
        args.push("--record", RECORD_FILE);
      } else {
        args.push("--" + name);
        if (value !== "") args.push(value);
      }
    }
    return { args, replay, trace, record };
  }

  // --- Loading ------------------------------------------------------------

  // Fetches the files, showing the bytes loaded so far; a file that is not
  // there gives null (the program says what is missing).
  async function fetchAll(urls) {
    const loaded = new Array(urls.length).fill(0);
    const totals = new Array(urls.length).fill(0);
    const show = () => {
      const total = totals.reduce((a, b) => a + b, 0);
      const done = loaded.reduce((a, b) => a + b, 0);
      if (total > 0) progress.value = Math.min(1, done / total);
      say(`Loading… ${Math.round(done / 1024)} KiB`);
    };
    return Promise.all(urls.map(async (url, i) => {
      let response;
      try {
        response = await fetch(url, { cache: "no-cache" });
      } catch (e) {
        return null;
      }
      if (!response.ok) return null;
      totals[i] = Number(response.headers.get("Content-Length")) || 0;
      const reader = response.body.getReader();
      const chunks = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        loaded[i] += value.length;
        show();
      }
      const bytes = new Uint8Array(loaded[i]);
      let at = 0;
      for (const chunk of chunks) bytes.set(chunk, at), at += chunk.length;
      return bytes;
    }));
  }

  function writeFile(path, bytes) {
    const dir = path.slice(0, path.lastIndexOf("/"));
    if (dir) Module.FS.mkdirTree(dir);
    Module.FS.writeFile(path, bytes);
  }

  // --- The window --------------------------------------------------------------

  function setCanvasSize(width, height) {
    if (canvas.width === width && canvas.height === height) return false;
    canvas.width = width;
    canvas.height = height;
    return true;
  }

  // The window's client area, as far as the browser's window has room for
  // it: a smaller browser window shrinks it, as a screen would.
  function fitWindow() {
    if (!windowSize || document.fullscreenElement) return;
    // The body's margins; the page's scroll bars do not count, so that one
    // resize of the browser's window is one of the canvas.
    const width = Math.max(1, Math.min(windowSize.width, window.innerWidth - 16));
    const height = Math.max(1, Math.min(windowSize.height, window.innerHeight - 16));
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    if (setCanvasSize(width, height) && running) Module._quelvarn_post_resize();
  }

  window.addEventListener("resize", fitWindow);

  document.addEventListener("fullscreenchange", () => {
    if (document.fullscreenElement) return;
    canvas.classList.remove("fullscreen");
    fitWindow();
    canvas.focus();
  });

  // --- Keys ------------------------------------------------------------------

  function shiftState(e) {
    return (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.ctrlKey ? 4 : 0);
  }

  canvas.addEventListener("keydown", e => {
    const key = KEYS[e.key];
    if (key === undefined) return;
    e.preventDefault();  // arrows, Space and the page keys never scroll
    if (!running) return;
    held.add(key);
    Module._quelvarn_post_key(1, key, shiftState(e));
    if (key === 32) Module._quelvarn_post_char(32);  // its keypress is prevented too
  });
  canvas.addEventListener("keyup", e => {
    const key = KEYS[e.key];
    if (key === undefined) return;
    e.preventDefault();
    if (!running || !held.delete(key)) return;
    Module._quelvarn_post_key(0, key, shiftState(e));
  });
  canvas.addEventListener("keypress", e => {
    if (!running || e.key.length !== 1) return;
    const code = e.key.charCodeAt(0);
    if (code >= 32 && code < 127) Module._quelvarn_post_char(code);
  });
  // Keys held when the canvas loses the keyboard would never come up.
  canvas.addEventListener("blur", () => {
    if (running) for (const key of held) Module._quelvarn_post_key(0, key, 0);
    held.clear();
    if (running) say("Click the picture to give it the keyboard.");
  });
  canvas.addEventListener("focus", () => {
    if (running) say("The demo has the keyboard: walk with the arrow keys, Escape ends it.");
  });
  canvas.addEventListener("mousedown", () => canvas.focus());

  // --- What the program calls (PlatformWeb.cpp) ------------------------------

  // Frames drawn, and what waits for one: pixels read back inside the frame.
  const frameWaiters = [];
  const page = {
    frames: 0,
    showForm(width, height, caption) {
      document.title = caption;
      windowSize = { width, height };
      fitWindow();
    },
    hasWebGL2() {
      return typeof WebGL2RenderingContext !== "undefined";
    },
    // Enter: the canvas fills the screen, drawn at 640 x 480 and scaled.
    maximize() {
      if (document.fullscreenElement === canvas) return;
      canvas.classList.add("fullscreen");
      if (setCanvasSize(640, 480)) Module._quelvarn_post_resize();
      canvas.requestFullscreen().catch(() => {
        canvas.classList.remove("fullscreen");
        showMessage("quelvarn: the browser did not let the page go fullscreen");
        fitWindow();
      });
    },
    restore() {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    },
    frameDrawn() {
      if (page.frames++ === 0) page.firstFrameMs = performance.now();
      for (let i = 0; i < frameWaiters.length; ) {
        const waiter = frameWaiters[i];
        if (page.frames >= waiter.frame) {
          frameWaiters.splice(i, 1);
          waiter.resolve(readPixels());
        } else {
          ++i;
        }
      }
    },
    errorBox(text) {
      return new Promise(resolve => {
        const box = $("error");
        $("error-text").textContent = text;
        box.hidden = false;
        const ok = $("error-ok");
        ok.focus();
        ok.addEventListener("click", () => {
          box.hidden = true;
          resolve();
        }, { once: true });
      });
    },
  };

  // The canvas's pixels as base64 RGBA rows, bottom row first, as GL reads.
  function readPixels() {
    const gl = canvas.getContext("webgl2");
    const width = canvas.width, height = canvas.height;
    const pixels = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let text = "";
    for (let i = 0; i < pixels.length; i += 0x8000)
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    return { width, height, frame: page.frames, pixels: btoa(text) };
  }

  // For automation and the curious: window.quelvarn.frame(n) gives the
  // pixels of frame n (or the next one drawn) read inside that frame.
  window.quelvarn = {
    get frames() { return page.frames; },
    // Milliseconds from the navigation's start to the first frame drawn.
    get firstFrameMs() { return page.firstFrameMs; },
    frame(n) {
      return new Promise(resolve => frameWaiters.push({ frame: n || page.frames + 1, resolve }));
    },
  };

  // --- The end -----------------------------------------------------------------

  function offer(id, file) {
    let bytes;
    try {
      bytes = Module.FS.readFile(file);
    } catch (e) {
      return;
    }
    const link = $(id);
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.hidden = false;
  }

  function ended(code, files) {
    running = false;
    page.restore();
    if (files.trace) offer("trace", TRACE_FILE);
    if (files.record) offer("record", RECORD_FILE);
    $("ended-text").textContent = code === 0 ? "The demo has ended."
                                             : `The demo has ended with exit code ${code}.`;
    $("ended").hidden = false;
    progress.hidden = true;
    say("");
    document.body.dataset.exitCode = String(code);
  }

  $("again").addEventListener("click", () => location.reload());

  // --- Start -------------------------------------------------------------------

  async function start() {
    const line = commandLine();
    const urls = [new URL(program + ".wasm", base).href, ...IMAGES.map(n => new URL(n, base).href)];
    let replayUrl = null;
    if (line.replay) {
      replayUrl = new URL(line.replay, base);
      // Only files beside the page: nothing is fetched from elsewhere.
      if (replayUrl.origin !== base.origin) {
        showMessage(`quelvarn: --replay: the key file must be served with the page: ${line.replay}`);
        ended(2, {});
        return;
      }
      urls.push(replayUrl.href);
    }
    const files = await fetchAll(urls);
    if (!files[0]) {
      showMessage(`quelvarn: ${program}.wasm could not be loaded from ${urls[0]}`);
      say("");
      return;
    }
    say("Starting…");
    window.Module = {
      canvas,
      wasmBinary: files[0],
      noInitialRun: true,
      quelvarnPage: page,
      quelvarnProgramPath: programPath,
      print: showMessage,
      printErr: line => { console.warn(line); showMessage(line); },
      onAbort: what => { showMessage("quelvarn: the program stopped: " + what); },
      preRun: [() => {
        for (let i = 1; i < urls.length; ++i) if (files[i]) writeFile(urls[i], files[i]);
      }],
      onRuntimeInitialized: () => run(line),
    };
    const script = document.createElement("script");
    script.src = program + ".js";
    document.body.appendChild(script);
  }

  // main with the command line; its result, or the code exit() ended it
  // with, is the exit code.
  async function run(line) {
    progress.hidden = true;
    running = true;
    canvas.focus();
    const argv = ["quelvarn", ...line.args];
    const pointers = Module._malloc(4 * (argv.length + 1));
    argv.forEach((arg, i) => {
      const size = Module.lengthBytesUTF8(arg) + 1;
      const text = Module._malloc(size);
      Module.stringToUTF8(arg, text, size);
      Module.HEAPU32[(pointers >> 2) + i] = text;
    });
    Module.HEAPU32[(pointers >> 2) + argv.length] = 0;
    let code;
    try {
      code = await Module.ccall("main", "number", ["number", "number"], [argv.length, pointers],
                                { async: true });
    } catch (e) {
      if (e && e.name === "ExitStatus") {
        code = e.status;
      } else {
        showMessage("quelvarn: the program stopped: " + e);
        code = 1;
      }
    }
    ended(code, line);
  }

  start();
})();
