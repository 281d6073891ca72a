// The views on the page: frame 147 (the first bounce, off the ceiling)
// with the top view, the contacts and the heads-up line on (?map, ?contacts,
// ?hud), seen from the wall z = 0 looking up, against the Linux program's
// frame 147 of the same run with the same options; and H typed on the page.
//
// The heads-up text is a texture drawn texel for pixel, so its first line,
// "frame 147", is the Linux program's to the pixel; the top view's flat
// colours and the contacts' lines are counted, since two rasterisers may
// give an edge's pixels to either side.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const { open, frame, pixel, exitCode, press, waitForFrames, frames } = require("./harness");
const { linuxFrame } = require("./linux");

const FRAME = 147;
const LOOK_UP = "1 down Down\n51 up Down\n51 down Home\n58 up Home\n";
// The first line's box: "frame 147" at (4, 4), 9 rows of letters.
const LINE = { x: 4, y: 4, width: 50, height: 9 };
const FLOOR = [0xef, 0xe9, 0xdc], BALL_CONTACT = [255, 0, 255], TEXT = [255, 255, 255];

function near(a, b, levels = 2) {
  return Math.abs(a[0] - b[0]) <= levels && Math.abs(a[1] - b[1]) <= levels && Math.abs(a[2] - b[2]) <= levels;
}

function count(image, colour, x0 = 0, y0 = 0) {
  let n = 0;
  for (let y = y0; y < image.height; ++y)
    for (let x = x0; x < image.width; ++x) n += near(pixel(image, x, y), colour);
  return n;
}

test(`frame ${FRAME} with ?map&contacts&hud shows the views as the Linux program does`, async () => {
  const options = ["--map", "--contacts", "--hud"];
  const linux = await linuxFrame({ keys: LOOK_UP, frames: FRAME, options });
  const run = await open(`?replay=look.keys&frames=${FRAME}&fps=1000&map&contacts&hud`,
                         { files: { "look.keys": Buffer.from(LOOK_UP) } });
  try {
    const page = await frame(run.page, FRAME);
    assert.strictEqual(page.frame, FRAME);
    assert.deepStrictEqual([page.width, page.height], [linux.width, linux.height]);
    let text = 0;
    for (let y = LINE.y; y < LINE.y + LINE.height; ++y)
      for (let x = LINE.x; x < LINE.x + LINE.width; ++x) {
        const a = pixel(page, x, y), b = pixel(linux, x, y);
        assert.ok(near(a, b, 1), `pixel ${x}, ${y} of the first line is ${a}, the Linux program's ${b}`);
        text += near(a, TEXT, 1);
      }
    assert.ok(text > 50, `only ${text} pixels of text in the first line`);
    const floorPage = count(page, FLOOR, page.width >> 1, page.height >> 1);
    const floorLinux = count(linux, FLOOR, linux.width >> 1, linux.height >> 1);
    assert.ok(floorLinux > 1000, `the Linux program's top view has ${floorLinux} pixels of floor`);
    assert.ok(Math.abs(floorPage - floorLinux) < floorLinux / 20,
              `the top view's floor: ${floorPage} pixels on the page, ${floorLinux} in the Linux program`);
    const outlined = count(page, BALL_CONTACT);
    assert.ok(outlined > 100, `${outlined} pixels of the ball's contact outline on the page`);
    assert.strictEqual(await exitCode(run.page), 0);
  } finally {
    await run.close();
  }
});

test("H typed on the page brings the heads-up line and takes it away", async () => {
  const run = await open("?fps=60");
  try {
    await waitForFrames(run.page, 5);
    // The line's black backing around the white letters of "frame".
    const line = async () => {
      const image = await frame(run.page, (await frames(run.page)) + 1);
      const n = { text: 0, backing: 0 };
      for (let y = LINE.y; y < LINE.y + LINE.height; ++y)
        for (let x = LINE.x; x < LINE.x + 25; ++x) {
          const p = pixel(image, x, y);
          if (near(p, TEXT, 1)) ++n.text;
          if (near(p, [0, 0, 0], 1)) ++n.backing;
        }
      return n;
    };
    const before = await line();
    await press(run.page, "h");
    const shown = await line();
    await press(run.page, "h");
    const after = await line();
    assert.ok(shown.text > 30 && shown.backing > 100, `after H: ${JSON.stringify(shown)}`);
    assert.ok(before.backing < 20 && after.backing < 20,
              `without the line: ${JSON.stringify(before)}, ${JSON.stringify(after)}`);
    await press(run.page, "Escape");
    assert.strictEqual(await exitCode(run.page), 0);
  } finally {
    await run.close();
  }
});
