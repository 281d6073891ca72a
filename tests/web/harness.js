// The web suite's harness: the page served from build-web/page/ by a server
// of the test's own on 127.0.0.1 (files can be replaced or taken away per
// test), the system's Chromium headless through puppeteer-core, and the
// pixels of a frame read back inside that frame (window.quelvarn.frame),
// as scripts/lib/web-page.js gives them.
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { serve, launch: launchChromium, frame } = require("../../scripts/lib/web-page");

const WEB_BUILD = process.env.QUELVARN_WEB_BUILD;
const LINUX_BUILD = process.env.QUELVARN_LINUX_BUILD;
const PAGE_DIR = WEB_BUILD && path.join(WEB_BUILD, "page");
// A loaded machine starts Chromium and SwiftShader slowly.
const TIMEOUT = 90000;

function launch(extraArgs = [], viewport = { width: 800, height: 600 }) {
  return launchChromium(extraArgs, viewport, TIMEOUT);
}

// The page with the query string; files as for serve. Returns the page, its
// browser and server, the page's messages, and close().
async function open(query = "", { files = {}, args = [], viewport } = {}) {
  const server = await serve(PAGE_DIR, files);
  const browser = await launch(args, viewport);
  const page = await browser.newPage();
  page.setDefaultTimeout(TIMEOUT);
  const log = [];
  page.on("console", message => log.push(message.text()));
  page.on("pageerror", error => log.push("page error: " + error.message));
  await page.goto(server.url + "index.html" + query);
  return {
    page, browser, server, log,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

function pixel(image, x, y) {
  const at = (y * image.width + x) * 4;
  return [image.data[at], image.data[at + 1], image.data[at + 2]];
}

async function frames(page) {
  return page.evaluate(() => window.quelvarn.frames);
}

// Waits until the page has drawn more than n frames.
async function waitForFrames(page, n) {
  await page.waitForFunction(k => window.quelvarn && window.quelvarn.frames > k, { timeout: TIMEOUT }, n);
}

// The exit code the page shows once the program has ended.
async function exitCode(page) {
  await page.waitForFunction(() => document.body.dataset.exitCode !== undefined, { timeout: TIMEOUT });
  return Number(await page.evaluate(() => document.body.dataset.exitCode));
}

// A key press on the canvas, as the keyboard gives it.
async function press(page, key, holdMs = 0) {
  await page.focus("#canvas");
  await page.keyboard.down(key);
  if (holdMs) await new Promise(resolve => setTimeout(resolve, holdMs));
  await page.keyboard.up(key);
}

// A JPEG of one colour, as Chromium encodes it.
async function oneColourJpeg(browser, [r, g, b], width = 64, height = 64) {
  const page = await browser.newPage();
  const base64 = await page.evaluate(async (r, g, b, width, height) => {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    context.fillStyle = `rgb(${r}, ${g}, ${b})`;
    context.fillRect(0, 0, width, height);
    const url = canvas.toDataURL("image/jpeg", 1.0);
    return url.slice(url.indexOf(",") + 1);
  }, r, g, b, width, height);
  await page.close();
  return Buffer.from(base64, "base64");
}

// An 8-bit RGB or RGBA PNG, as the screenshot tool writes it: width,
// height and RGBA rows from the top.
function readPng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0)
        throw new Error(`${file}: not an 8-bit RGB or RGBA PNG without interlacing`);
      channels = body[9] === 2 ? 3 : 4;
    } else if (type === "IDAT") {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      rows[y * stride + x] = value & 255;
    }
  }
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    data[i * 4] = rows[i * channels];
    data[i * 4 + 1] = rows[i * channels + 1];
    data[i * 4 + 2] = rows[i * channels + 2];
    data[i * 4 + 3] = 255;
  }
  return { width, height, data };
}

module.exports = {
  WEB_BUILD, LINUX_BUILD, PAGE_DIR, TIMEOUT,
  serve, launch, open, frame, pixel, frames, waitForFrames, exitCode, press, oneColourJpeg, readPng,
};
