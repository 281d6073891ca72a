// The Linux program's picture of the same run, to compare the page with: a
// copy of build/app/quelvarn beside the images asked for, on a private
// Xvfb, replaying a key file for a number of frames; the screenshot tool
// keeps what its window showed last (as scripts/run does).
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { LINUX_BUILD, readPng } = require("./harness");

function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
                       { stdio: ["ignore", "ignore", "pipe", "pipe"] });
    let text = "";
    xvfb.stdio[3].on("data", chunk => {
      text += chunk;
      if (text.includes("\n")) resolve({ display: ":" + text.trim(), stop: () => xvfb.kill() });
    });
    xvfb.on("exit", code => reject(new Error(`Xvfb ended with ${code} before it took connections`)));
  });
}

function run(command, args, env) {
  return new Promise(resolve => {
    const child = spawn(command, args, { env, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", chunk => { stderr += chunk; });
    child.on("exit", code => resolve({ code, stderr }));
  });
}

// images: { "wall.jpg": Buffer, ... } (the build's own where not given);
// keys: a key file's text or null; options: more of the program's options
// (["--hud"]). Returns the last frame as readPng gives it.
async function linuxFrame({ images = {}, keys = null, frames, options = [] }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quelvarn-linux-"));
  try {
    fs.copyFileSync(path.join(LINUX_BUILD, "app", "quelvarn"), path.join(dir, "quelvarn"));
    fs.chmodSync(path.join(dir, "quelvarn"), 0o755);
    for (const name of ["wall.jpg", "pillar.jpg", "sphere.jpg"]) {
      if (images[name])
        fs.writeFileSync(path.join(dir, name), images[name]);
      else
        fs.copyFileSync(path.join(LINUX_BUILD, "app", name), path.join(dir, name));
    }
    const args = ["--frames", String(frames), "--fps", "240", ...options];
    if (keys !== null) {
      fs.writeFileSync(path.join(dir, "run.keys"), keys);
      args.push("--replay", path.join(dir, "run.keys"));
    }
    const xvfb = await startXvfb();
    try {
      const env = { ...process.env, DISPLAY: xvfb.display };
      const shot = path.join(dir, "shot.png");
      const tool = run(path.join(LINUX_BUILD, "tools", "screenshot", "quelvarn-screenshot"),
                       ["--timeout", "120", "--last", "Quelvarn", shot], env);
      const program = await run(path.join(dir, "quelvarn"), args, env);
      const taken = await tool;
      if (program.code !== 0 || taken.code !== 0)
        throw new Error(`the Linux run ended with ${program.code} (${program.stderr}), ` +
                        `the screenshot tool with ${taken.code} (${taken.stderr})`);
      return readPng(shot);
    } finally {
      xvfb.stop();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { linuxFrame };
