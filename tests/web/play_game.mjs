// Plays a web build in Debian's Chromium and checks the player through window.kivo.
// Usage: node play_game.mjs <node_modules folder> <base URL> <screenshot.png> <file: URL of a page>
//        [safety limit in seconds, 900 by default]
// The base URL serves the folders "play" (the course built by the C++ test) and "missing-glb",
// "bad-glb", "markup-glb", "missing-json", "bad-json" (broken builds). Prints one line per check; exits with 1
// on the first failed check, on any page error and on any failed request of the playable build.
// Waits are measured in the game's own time (the sum of the steps the player took) or in frames
// drawn, never in wall-clock time: a slow machine draws fewer frames, each stepping the game by at
// most 0.05 s, so only the wall-clock safety limit for the whole run is taken from the clock.
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [nodeModules, base, screenshotPath, fileUrl, safetyArgument] = process.argv.slice(2);
const safetyDeadline = Date.now() + 1000 * (Number(safetyArgument) || 900);
// Every wait of playwright ends at the run's safety limit at the latest.
const leftMs = () => Math.max(1000, safetyDeadline - Date.now());
const { chromium } = await import(pathToFileURL(join(nodeModules, 'playwright-core', 'index.mjs')).href);

function check(condition, what, detail) {
  if (!condition) {
    console.log(`FAIL ${what}: ${JSON.stringify(detail)}`);
    throw new Error(what);
  }
  console.log(`ok ${what}`);
}

const near = (a, b, tolerance) => Math.abs(a - b) <= tolerance;

async function playerState(page) {
  return page.evaluate(() => {
    const p = window.kivo.player;
    return { x: p.position.x, y: p.position.y, z: p.position.z, yaw: p.yaw, pitch: p.pitch,
      grounded: p.grounded, killY: p.killY };
  });
}

async function newPage(browser, options) {
  const page = await browser.newPage(options);
  page.setDefaultTimeout(leftMs());
  return page;
}

// Counts the game's time (the steps given to the player) and the frames drawn, for waits that
// hold at any speed. The animation loop calls player.update through the object, so wrapping it
// on the instance sees every step.
async function installGameClock(page) {
  await page.evaluate(() => {
    const player = window.kivo.player;
    const update = player.update.bind(player);
    const clock = { seconds: 0, frames: 0 };
    player.update = (dt) => { clock.seconds += dt; update(dt); };
    const countFrame = () => { clock.frames += 1; requestAnimationFrame(countFrame); };
    requestAnimationFrame(countFrame);
    window.gameClock = clock;
  });
}

const gameSeconds = (page) => page.evaluate(() => window.gameClock.seconds);

// Waits until the condition on the game holds; fails once `seconds` of game time have passed
// without it.
async function waitForPlayer(page, condition, what, seconds = 15) {
  const until = (await gameSeconds(page)) + seconds;
  let outcome = 'safety limit';
  try {
    const handle = await page.waitForFunction(({ source, until }) => {
      if ((0, eval)(`(${source})`)()) return 'met';
      return window.gameClock.seconds > until ? 'game time up' : false;
    }, { source: condition.toString(), until }, { timeout: leftMs(), polling: 'raf' });
    outcome = await handle.jsonValue();
  } catch (error) {
    // reported below with the player's state
  }
  if (outcome !== 'met') check(false, `${what} (${outcome})`, await playerState(page));
}

// Lets `seconds` of game time pass (the player settles after its keys are released).
async function waitGameTime(page, seconds) {
  const until = (await gameSeconds(page)) + seconds;
  await page.waitForFunction((until) => window.gameClock.seconds >= until, until, { polling: 'raf' });
}

// Waits until the page has drawn `count` more frames.
async function waitFrames(page, count) {
  const until = (await page.evaluate(() => window.gameClock.frames)) + count;
  await page.waitForFunction((until) => window.gameClock.frames >= until, until, { polling: 'raf' });
}

async function playCourse(browser) {
  const page = await newPage(browser, { viewport: { width: 960, height: 600 } });
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
  // The browser's own reason (net::ERR_...) says whether the server, the network or the page ended it.
  page.on('requestfailed', (request) => problems.push(
    `request failed: ${request.url()}: ${request.failure() ? request.failure().errorText : 'no reason given'}`));
  page.on('response', (response) => { if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`); });

  await page.goto(base + 'play/');
  await page.waitForFunction(() => window.kivo && window.kivo.player);
  await installGameClock(page);
  const ready = await page.evaluate(() => ({
    title: document.title, heading: document.querySelector('#overlay h1').textContent,
    playHidden: document.getElementById('play').hidden, statusHidden: document.getElementById('status').hidden }));
  check(ready.title === 'Course <1> & "more"' && ready.heading === ready.title, 'title in page and heading', ready);
  check(!ready.playHidden && ready.statusHidden, 'ready: play shown, status hidden for a titled game', ready);

  let s = await playerState(page);
  check(near(s.x, 0, 1e-4) && near(s.z, 0, 1e-4) && near(s.y, 0, 1e-3) && s.grounded, 'starts on the floor at the spawn', s);
  check(near(s.yaw, Math.PI / 2, 1e-4) && near(s.pitch, 0, 1e-6), 'starts with the spawn yaw', s);
  check(near(s.killY, -25, 1e-3), 'kill height 25 m below the lowest point', s);

  await page.mouse.click(480, 300);
  await page.waitForFunction(() => document.pointerLockElement === document.body && window.kivo.input.active);
  check(await page.evaluate(() => document.getElementById('overlay').classList.contains('hidden')), 'pointer taken, overlay gone', null);

  // Mouse look: 50 px to the right turns right (yaw falls), 50 px back turns back.
  await page.mouse.move(530, 300);
  await page.waitForFunction(() => window.kivo.player.yaw < Math.PI / 2 - 0.05, null, { polling: 'raf' });
  await page.mouse.move(480, 300);
  await page.waitForFunction(() => Math.abs(window.kivo.player.yaw - Math.PI / 2) < 1e-6, null, { polling: 'raf' });
  check(true, 'mouse turns the view', null);

  await waitFrames(page, 3);
  await page.screenshot({ path: screenshotPath, timeout: leftMs() });

  // The step (top at 0.3 m, lower than the step height) is climbed by walking.
  await page.keyboard.down('KeyW');
  await waitForPlayer(page, () => window.kivo.player.position.x < -3.9, 'walks forward onto the step');
  await page.keyboard.up('KeyW');
  await waitGameTime(page, 0.4);
  s = await playerState(page);
  check(near(s.y, 0.3, 0.01) && s.grounded && s.x < -3.2 && s.x > -5, 'stands on the step without jumping', s);
  check(near(s.z, 0, 0.01), 'walked straight along the spawn yaw', s);

  // Walking diagonally into the wall (face at x = -8) slides along it.
  await page.keyboard.down('KeyW');
  await page.keyboard.down('KeyA');
  await waitForPlayer(page, () => window.kivo.player.position.z > 6, 'slides along the wall');
  const slide = await playerState(page);
  await page.keyboard.up('KeyA');
  await page.keyboard.up('KeyW');
  check(slide.x > -8 + 0.3 - 0.02 && slide.x < -7.4, 'kept off the wall by the radius while sliding', slide);
  await waitGameTime(page, 0.4);
  s = await playerState(page);
  check(near(s.y, 0, 0.01) && s.grounded, 'back on the floor after the step', s);

  // Jump: rises by about jumpSpeed² / (2 gravity) = 0.84 m, then lands.
  // Frames are slow in a software renderer (each step is at most 0.05 s of game time), so
  // follow the jump frame by frame until the player is grounded again (or 5 s of game time).
  const jump = page.evaluate(async () => {
    const player = window.kivo.player;
    let top = -1e9;
    let left = false;
    const until = window.gameClock.seconds + 5;
    while (window.gameClock.seconds < until && !(left && player.grounded)) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      left = left || !player.grounded;
      top = Math.max(top, player.position.y);
    }
    return top;
  });
  await page.keyboard.press('Space');
  const top = await jump;
  s = await playerState(page);
  check(top > 0.6 && top < 1.0, 'jumps about 0.84 m', { top });
  check(near(s.y, 0, 0.01) && s.grounded, 'lands again', s);

  // Running off the floor's edge: falls below the kill height and starts over at the spawn.
  await page.keyboard.down('ShiftLeft');
  await page.keyboard.down('KeyA');
  await waitForPlayer(page, () => window.kivo.player.position.y < -2, 'runs off the edge and falls');
  await page.keyboard.up('KeyA');
  await page.keyboard.up('ShiftLeft');
  await waitForPlayer(page, () => { const p = window.kivo.player.position; return p.y > -0.5 && Math.hypot(p.x, p.z) < 1e-3; },
    'respawns after falling below the kill height');
  s = await playerState(page);
  check(near(s.y, 0, 1e-3) && near(s.yaw, Math.PI / 2, 1e-4) && s.grounded, 'respawned at the spawn with its yaw', s);

  await page.evaluate(() => document.exitPointerLock());
  check(problems.length === 0, 'no page error and no failed request', problems);
  await page.close();
}

async function brokenBuild(browser, folder, expected) {
  const page = await newPage(browser);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(base + folder + '/');
  await page.waitForFunction(() => document.getElementById('status').classList.contains('error'));
  const shown = await page.evaluate(() => {
    const status = document.getElementById('status');
    return { text: status.textContent, elements: status.children.length,
      playHidden: document.getElementById('play').hidden,
      overlayShown: !document.getElementById('overlay').classList.contains('hidden') };
  });
  check(shown.text.startsWith('Could not load the game:\n') && expected(shown.text), `${folder}: error text`, shown);
  check(shown.elements === 0, `${folder}: shown as text, not markup`, shown);
  check(shown.playHidden && shown.overlayShown, `${folder}: no play button`, shown);
  check(pageErrors.length === 0, `${folder}: no uncaught page error`, pageErrors);
  await page.close();
}

// Opened straight from disk, the page says it must be served and loads nothing.
async function openedFromDisk(browser) {
  const page = await newPage(browser);
  await page.goto(fileUrl);  // after the load event: the page's script has run
  await page.waitForFunction(() => document.getElementById('status').classList.contains('error'));
  // Two frames later still no canvas: nothing was started behind the message.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const shown = await page.evaluate(() => ({
    text: document.getElementById('status').textContent,
    error: document.getElementById('status').classList.contains('error'),
    playHidden: document.getElementById('play').hidden, canvas: document.querySelector('canvas') !== null }));
  check(shown.error && shown.text === 'This game must be served over HTTP.\nUse "Game > Build and Run" in KIVO 3D Studio, ' +
    'or upload the folder to any web server.', 'file: page asks to be served over HTTP', shown);
  check(shown.playHidden && !shown.canvas, 'file: page loads nothing', shown);
  await page.close();
}

// No title: the status line says "Ready"; a spawn pitch of 120 degrees starts clamped to 1.5 rad;
// a null player value falls back to its default.
async function untitled(browser) {
  const page = await newPage(browser);
  await page.goto(base + 'untitled/');
  await page.waitForFunction(() => window.kivo && window.kivo.player);
  const shown = await page.evaluate(() => ({ status: document.getElementById('status').textContent,
    statusHidden: document.getElementById('status').hidden, pitch: window.kivo.player.pitch,
    height: window.kivo.player.height }));
  check(shown.status === 'Ready' && !shown.statusHidden, 'untitled: status reads Ready', shown);
  check(shown.pitch === 1.5 && shown.height === 1.7, 'untitled: pitch clamped, defaults for null', shown);
  await page.close();
}

const browser = await chromium.launch({ executablePath: '/usr/lib/chromium/chromium', headless: true,
  args: ['--enable-unsafe-swiftshader'], timeout: leftMs() });
let status = 0;
try {
  await playCourse(browser);
  await brokenBuild(browser, 'missing-json', (text) => text === 'Could not load the game:\ngame.json: HTTP 404');
  await brokenBuild(browser, 'bad-json', (text) => text.includes('<b>x</b>'));
  await brokenBuild(browser, 'missing-glb', (text) => text.length > 'Could not load the game:\n'.length);
  await brokenBuild(browser, 'bad-glb', (text) => text.length > 'Could not load the game:\n'.length);
  await brokenBuild(browser, 'markup-glb', (text) => text.includes('<b>x</b>'));
  await openedFromDisk(browser);
  await untitled(browser);
} catch (error) {
  console.log(`FAIL ${error.message}`);
  status = 1;
} finally {
  await browser.close();
}
process.exit(status);
