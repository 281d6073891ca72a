// What the page shows and how it answers: the start view against the Linux
// program's with one-colour images, the keys that move the camera and the
// ball's two looks (read from the run's own trace rows), a resize of the
// browser's window, and Enter's fullscreen.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const { open, launch, frame, pixel, frames, waitForFrames, exitCode, press, oneColourJpeg } =
  require("./harness");
const { linuxFrame } = require("./linux");

const WALL = [200, 120, 60], PILLAR = [60, 160, 220], SPHERE = [230, 230, 90];
let oneColour = null;

async function oneColourImages() {
  if (!oneColour) {
    const browser = await launch();
    oneColour = {
      "wall.jpg": await oneColourJpeg(browser, WALL),
      "pillar.jpg": await oneColourJpeg(browser, PILLAR),
      "sphere.jpg": await oneColourJpeg(browser, SPHERE),
    };
    await browser.close();
  }
  return oneColour;
}

// The trace rows of a run as objects, the header's names as keys.
function parseTrace(text) {
  const [header, ...lines] = text.trim().split("\n");
  const names = header.split(",");
  return lines.map(line => Object.fromEntries(line.split(",").map((v, i) => [names[i], Number(v)])));
}

async function traceOf(run) {
  await run.page.waitForSelector("#trace:not([hidden])");
  return parseTrace(await run.page.$eval("#trace", a => fetch(a.href).then(r => r.text())));
}

// The ball flies the same way in both programs, so frame N's picture is one
// picture; one-colour images make every lit surface a colour the lighting
// alone decides. Both rasterisers get the same vertex colours from the same
// equation, so the middle pixel may differ by rounding only.
test("the start view's middle pixel is the Linux program's with one-colour images", async () => {
  const images = await oneColourImages();
  const N = 120;
  const linux = await linuxFrame({ images, frames: N });
  const run = await open(`?frames=${N}`, { files: images });
  try {
    const page = await frame(run.page, N);
    assert.strictEqual(page.frame, N);
    assert.deepStrictEqual([page.width, page.height], [linux.width, linux.height]);
    const [x, y] = [page.width >> 1, page.height >> 1];
    const got = pixel(page, x, y), want = pixel(linux, x, y);
    for (let c = 0; c < 3; ++c)
      assert.ok(Math.abs(got[c] - want[c]) <= 1, `middle pixel ${got}, the Linux program's ${want}`);
    // A lit wall: the wall's colour, scaled by the light.
    const scale = got[0] / WALL[0];
    assert.ok(scale > 0.18 && scale <= 1, `middle pixel ${got}`);
    for (let c = 1; c < 3; ++c) assert.ok(Math.abs(got[c] - WALL[c] * scale) <= 2, `middle pixel ${got}`);
    assert.strictEqual(await exitCode(run.page), 0);
  } finally {
    await run.close();
  }
});

// Each key held for a while, then Escape; the trace says what moved.
const CAMERA = ["cam_x", "cam_y", "cam_z"];
const KEY_NAMES = { " ": "Space" };
const KEYS = [
  // The start view looks along z.
  { keys: ["ArrowUp"], moves: ["cam_z"], keeps: ["cam_y", "pitch", "heading"] },
  { keys: ["ArrowDown"], moves: ["cam_z"], keeps: ["cam_y", "pitch", "heading"] },
  { keys: ["ArrowLeft"], moves: ["heading"], keeps: [...CAMERA, "pitch"] },
  { keys: ["ArrowRight"], moves: ["heading"], keeps: [...CAMERA, "pitch"] },
  { keys: [" ", "ArrowLeft"], moves: ["cam_x"], keeps: ["cam_y", "pitch", "heading"] },
  { keys: ["Home"], moves: ["pitch"], keeps: [...CAMERA, "heading"] },
  { keys: ["End"], moves: ["pitch"], keeps: [...CAMERA, "heading"] },
  { keys: ["PageUp"], moves: ["cam_y"], keeps: ["cam_x", "cam_z", "pitch", "heading"] },
  { keys: ["PageDown"], moves: ["cam_y"], keeps: ["cam_x", "cam_z", "pitch", "heading"] },
];

for (const { keys, moves, keeps } of KEYS) {
  test(`${keys.map(k => KEY_NAMES[k] || k).join(" + ")} moves ${moves.join(", ")} and nothing else`, async () => {
    const run = await open("?trace");
    try {
      await waitForFrames(run.page, 3);
      await run.page.focus("#canvas");
      for (const key of keys) await run.page.keyboard.down(key);
      const from = await frames(run.page);
      await waitForFrames(run.page, from + 10);
      for (const key of [...keys].reverse()) await run.page.keyboard.up(key);
      // The page must not scroll for any of them.
      assert.strictEqual(await run.page.evaluate(() => window.scrollY), 0);
      await press(run.page, "Escape");
      assert.strictEqual(await exitCode(run.page), 0);
      const rows = await traceOf(run);
      const first = rows[0], last = rows[rows.length - 1];
      for (const name of moves) assert.notStrictEqual(last[name], first[name], `${name} stayed`);
      for (const name of keeps) assert.strictEqual(last[name], first[name], `${name} changed`);
    } finally {
      await run.close();
    }
  });
}

// L and S switch the ball's look: the trace's lines column.
test("L draws the ball as segments and S as the sphere again, in either case", async () => {
  const run = await open("?trace");
  try {
    await waitForFrames(run.page, 3);
    const sequence = [["l", 1], ["S", 0], ["L", 1], ["s", 0]];
    const marks = [];
    for (const [key, lines] of sequence) {
      await press(run.page, key);
      const at = await frames(run.page);
      await waitForFrames(run.page, at + 3);
      marks.push([at + 2, lines]);
    }
    await press(run.page, "Escape");
    assert.strictEqual(await exitCode(run.page), 0);
    const rows = await traceOf(run);
    assert.strictEqual(rows[0].lines, 0, "the ball starts as a sphere");
    for (const [at, lines] of marks)
      assert.strictEqual(rows[at - 1].lines, lines, `frame ${at}: lines ${rows[at - 1].lines}`);
  } finally {
    await run.close();
  }
});

// A smaller browser window shrinks the canvas, as a smaller screen would the
// window: the projection follows at once, with one extra frame, as on the
// desktop. At one frame a second the extra frame stands out; the camera
// has not moved, so the middle of the new canvas shows what the middle of
// the old one did, which a stale viewport would not.
test("a resize draws one extra frame at once, with the projection of the new size", async () => {
  const images = await oneColourImages();
  const run = await open("?fps=1", { files: images });
  try {
    const before = await frame(run.page, 2);
    assert.deepStrictEqual([before.width, before.height], [474, 380]);
    // Waiting for the next frame from before the resize on.
    const next = frame(run.page);
    await run.page.setViewport({ width: 320, height: 260 });
    const after = await next;
    assert.strictEqual(after.frame, before.frame + 1);
    assert.ok(after.width < 474 && after.height < 380, `canvas ${after.width} x ${after.height}`);
    await new Promise(resolve => setTimeout(resolve, 300));
    assert.strictEqual(await frames(run.page), after.frame, "more than one extra frame");
    const want = pixel(before, before.width >> 1, before.height >> 1);
    const got = pixel(after, after.width >> 1, after.height >> 1);
    for (let c = 0; c < 3; ++c)
      assert.ok(Math.abs(got[c] - want[c]) <= 2, `middle pixel ${got}, before the resize ${want}`);
    await press(run.page, "Escape");
    assert.strictEqual(await exitCode(run.page), 0);
  } finally {
    await run.close();
  }
});

// Enter: the browser's fullscreen, drawn at 640 x 480; leaving it gives
// the canvas its window's size again.
test("Enter puts the canvas into fullscreen at 640 x 480, and leaving it puts it back", async () => {
  const run = await open();
  try {
    await waitForFrames(run.page, 3);
    await press(run.page, "Enter");
    await run.page.waitForFunction(() => document.fullscreenElement === document.getElementById("canvas"));
    let shot = await frame(run.page);
    shot = await frame(run.page, shot.frame + 1);
    assert.deepStrictEqual([shot.width, shot.height], [640, 480]);
    await run.page.evaluate(() => document.exitFullscreen());
    await run.page.waitForFunction(() => document.fullscreenElement === null);
    shot = await frame(run.page);
    shot = await frame(run.page, shot.frame + 1);
    assert.deepStrictEqual([shot.width, shot.height], [474, 380]);
    // The demo goes on after leaving fullscreen, and still has the keyboard.
    await press(run.page, "Escape");
    assert.strictEqual(await exitCode(run.page), 0);
  } finally {
    await run.close();
  }
});
