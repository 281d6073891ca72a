// The page outside a browser's own window, for scripts/run --web, the web
// suite (tests/web/harness.js) and scripts/bench-web: a static server of the
// page's folder on 127.0.0.1, the system's Chromium headless through
// puppeteer-core, a frame's pixels read back inside that frame, and PNG
// files written.
//
//   node web-page.js serve DIR               serves DIR until Ctrl+C
//   node web-page.js screenshot DIR PNG      saves frame 620 of
//                                            scripts/lib/screenshot.keys
//   node web-page.js page-picture DIR PNG    the whole page in Chromium at
//                                            that frame, running at 30
//                                            frames a second (the docs')
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const CHROMIUM = process.env.QUELVARN_CHROMIUM || "/usr/bin/chromium";
const CHROMIUM_ARGS = ["--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                       "--enable-unsafe-swiftshader", "--mute-audio", "--no-first-run"];
const SCREENSHOT_KEYS = path.join(__dirname, "screenshot.keys");
const SCREENSHOT_FRAME = 620;

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".jpg": "image/jpeg", ".bmp": "image/bmp", ".keys": "text/plain", ".png": "image/png",
};

// A static server of dir on 127.0.0.1, on a free port unless one is given;
// files[name] stands in for a file of that name (null: not there).
function serve(dir, files = {}, port = 0) {
  const root = path.resolve(dir);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname).slice(1) ||
                 "index.html";
    const send = data => {
      response.writeHead(200, { "Content-Type": TYPES[path.extname(name)] || "application/octet-stream" });
      response.end(data);
    };
    const refuse = code => {
      response.writeHead(code);
      response.end();
    };
    if (name in files) {
      if (files[name] === null) refuse(404);
      else send(files[name]);
      return;
    }
    const file = path.join(root, name);
    if (!file.startsWith(root + path.sep)) return refuse(403);
    fs.readFile(file, (error, data) => (error ? refuse(404) : send(data)));
  });
  return new Promise((resolve, reject) => {
    server.on("error", reject);
    server.listen(port, "127.0.0.1", () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise(done => {
        server.closeAllConnections?.();
        server.close(done);
      }),
    }));
  });
}

function launch(extraArgs = [], viewport = { width: 800, height: 600 }, timeout = 90000) {
  const puppeteer = require("puppeteer-core");
  return puppeteer.launch({
    executablePath: CHROMIUM, headless: "new", args: [...CHROMIUM_ARGS, ...extraArgs],
    defaultViewport: viewport, protocolTimeout: timeout,
  });
}

// Frame n's pixels (the next frame's for 0), as window.quelvarn.frame reads
// them inside the frame: width, height and RGBA rows from the top.
async function frame(page, n) {
  const shot = await page.evaluate(k => window.quelvarn.frame(k), n || 0);
  const bottomUp = Buffer.from(shot.pixels, "base64");
  const row = shot.width * 4;
  const data = Buffer.alloc(bottomUp.length);
  for (let y = 0; y < shot.height; ++y)
    bottomUp.copy(data, y * row, (shot.height - 1 - y) * row, (shot.height - y) * row);
  return { width: shot.width, height: shot.height, frame: shot.frame, data };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An image as frame gives it, as an 8-bit RGB PNG; written whole or not at
// all.
function writePng(file, image) {
  const { width, height, data } = image;
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      for (let c = 0; c < 3; ++c) raw[y * (width * 3 + 1) + 1 + x * 3 + c] = data[(y * width + x) * 4 + c];
  const chunk = (type, body) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(body.length);
    const typed = Buffer.concat([Buffer.from(type, "latin1"), body]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(typed));
    return Buffer.concat([length, typed, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  const png = Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
                             chunk("IDAT", zlib.deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
  const part = file + ".part";
  fs.writeFileSync(part, png);
  fs.renameSync(part, file);
}

// Frame 620 of the screenshot's key file, from headless Chromium.
async function screenshot(dir, file) {
  const server = await serve(dir, { "screenshot.keys": fs.readFileSync(SCREENSHOT_KEYS) });
  console.log(`The demo's page: ${server.url} (for headless Chromium)`);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}index.html?replay=screenshot.keys&frames=${SCREENSHOT_FRAME}&fps=1000`);
    const image = await frame(page, SCREENSHOT_FRAME);
    if (image.frame !== SCREENSHOT_FRAME) throw new Error(`frame ${image.frame} came instead of ${SCREENSHOT_FRAME}`);
    writePng(file, image);
    await page.waitForFunction(() => document.body.dataset.exitCode !== undefined);
    return Number(await page.evaluate(() => document.body.dataset.exitCode));
  } finally {
    await browser.close();
    await server.close();
  }
}

// The whole page as Chromium shows it once frame 620 has been drawn.
async function pagePicture(dir, file) {
  const server = await serve(dir, { "screenshot.keys": fs.readFileSync(SCREENSHOT_KEYS) });
  const browser = await launch([], { width: 760, height: 640 });
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}index.html?replay=screenshot.keys&fps=30`);
    await page.evaluate(n => window.quelvarn.frame(n), SCREENSHOT_FRAME);
    await page.screenshot({ path: file + ".part.png" });
    fs.renameSync(file + ".part.png", file);
  } finally {
    await browser.close();
    await server.close();
  }
}

async function main([command, dir, file]) {
  if (command === "page-picture" && dir && file) {
    await pagePicture(dir, file);
    return 0;
  }
  if (command === "serve" && dir) {
    const server = await serve(dir);
    console.log(`The demo's page: ${server.url}  (Ctrl+C stops the server)`);
    return new Promise(() => {});
  }
  if (command === "screenshot" && dir && file) {
    const code = await screenshot(dir, file);
    console.log(`Screenshot of the page at frame ${SCREENSHOT_FRAME}: ${path.resolve(file)}`);
    console.log(`The demo ended with exit code ${code}.`);
    return code;
  }
  console.error("usage: web-page.js serve DIR | screenshot DIR PNG | page-picture DIR PNG");
  return 2;
}

if (require.main === module) {
  main(process.argv.slice(2)).then(code => process.exit(code), error => {
    console.error(`web-page.js: ${error.message}`);
    process.exit(1);
  });
}

module.exports = { CHROMIUM_ARGS, serve, launch, frame, writePng };
