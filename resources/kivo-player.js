// First-person player for a KIVO web build: loads game.json and the scene GLB, lights the scene
// and lets the player walk, run and jump on its meshes (keyboard and mouse, or touch controls).
import * as THREE from 'three';
import { GLTFLoader } from './lib/loaders/GLTFLoader.js';

const MOUSE_SENSITIVITY = 0.0022;
const TOUCH_SENSITIVITY = 0.005;
const HTTP_ONLY_MESSAGE = 'This game must be served over HTTP.\nUse "Game > Build and Run" in KIVO 3D Studio, or upload the folder to any web server.';

const overlay = document.getElementById('overlay');
const statusLine = document.getElementById('status');
const playButton = document.getElementById('play');
const joystick = document.getElementById('joystick');
const joystickKnob = document.getElementById('joystick-knob');
const jumpButton = document.getElementById('jump');

const input = {
  keys: new Set(),
  moveX: 0,
  moveY: 0,
  lookDX: 0,
  lookDY: 0,
  jumpQueued: false,
  active: false,
};

const isTouch = window.matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window;
let dragFallback = false;
let dragging = false;

// Messages are always set as text: a file name or a server's reply never becomes markup.
function setStatus(text) {
  statusLine.textContent = text;
  statusLine.hidden = text === '';
}

function showError(message) {
  statusLine.classList.add('error');
  setStatus(message);
  playButton.hidden = true;
  overlay.classList.remove('hidden');
}

function numberOr(value, fallback) {
  return value === undefined || value === null ? fallback : Number(value);
}

// three.js applies KHR_texture_transform in its own order; glTF wants offset + rotate(scale × uv).
function applyGltfUvTransform(texture) {
  const c = Math.cos(texture.rotation);
  const s = Math.sin(texture.rotation);
  const sx = texture.repeat.x;
  const sy = texture.repeat.y;
  texture.matrixAutoUpdate = false;
  texture.matrix.set(
    c * sx, s * sy, texture.offset.x,
    -s * sx, c * sy, texture.offset.y,
    0, 0, 1);
}

class Player {
  constructor(settings, colliders, killY, spawn) {
    this.height = numberOr(settings.height, 1.7);
    this.eyeHeight = numberOr(settings.eyeHeight, 1.6);
    this.radius = numberOr(settings.radius, 0.3);
    this.walkSpeed = numberOr(settings.walkSpeed, 4.5);
    this.runSpeed = numberOr(settings.runSpeed, 8.0);
    this.jumpSpeed = numberOr(settings.jumpSpeed, 5.5);
    this.gravity = numberOr(settings.gravity, 18.0);
    this.stepHeight = numberOr(settings.stepHeight, 0.35);
    this.colliders = colliders;
    this.killY = killY;
    this.spawnPosition = spawn.position.clone();
    this.spawnYaw = spawn.yaw;
    this.spawnPitch = spawn.pitch;
    this.position = new THREE.Vector3();
    this.yaw = 0;
    this.pitch = 0;
    this.velocity = new THREE.Vector3();
    this.verticalVelocity = 0;
    this.grounded = false;
    this.raycaster = new THREE.Raycaster();
    this.respawn();
  }

  respawn() {
    this.position.copy(this.spawnPosition);
    this.yaw = this.spawnYaw;
    this.pitch = THREE.MathUtils.clamp(this.spawnPitch, -1.5, 1.5);
    this.velocity.set(0, 0, 0);
    this.verticalVelocity = 0;
    this.grounded = false;
    this.moveVertical(-0.001);
  }

  cast(origin, direction, far) {
    this.raycaster.set(origin, direction);
    this.raycaster.near = 0;
    this.raycaster.far = far;
    const hits = this.raycaster.intersectObjects(this.colliders, false);
    return hits.length > 0 ? hits[0] : null;
  }

  worldNormal(hit) {
    if (!hit.face) return null;
    const normalMatrix = new THREE.Matrix3().getNormalMatrix(hit.object.matrixWorld);
    return hit.face.normal.clone().applyMatrix3(normalMatrix).normalize();
  }

  update(dt) {
    this.yaw -= input.lookDX * MOUSE_SENSITIVITY;
    this.pitch = THREE.MathUtils.clamp(this.pitch - input.lookDY * MOUSE_SENSITIVITY, -1.55, 1.55);
    input.lookDX = 0;
    input.lookDY = 0;

    let mx = input.moveX;
    let my = input.moveY;
    const keys = input.keys;
    if (keys.has('KeyW') || keys.has('ArrowUp')) my += 1;
    if (keys.has('KeyS') || keys.has('ArrowDown')) my -= 1;
    if (keys.has('KeyD') || keys.has('ArrowRight')) mx += 1;
    if (keys.has('KeyA') || keys.has('ArrowLeft')) mx -= 1;
    const forward = new THREE.Vector3(-Math.sin(this.yaw), 0, -Math.cos(this.yaw));
    const right = new THREE.Vector3(Math.cos(this.yaw), 0, -Math.sin(this.yaw));
    const wish = forward.multiplyScalar(my).addScaledVector(right, mx);
    if (wish.length() > 1) wish.normalize();
    const running = keys.has('ShiftLeft') || keys.has('ShiftRight');
    wish.multiplyScalar(running ? this.runSpeed : this.walkSpeed);

    const k = this.grounded ? 14 : 3;
    this.velocity.lerp(wish, 1 - Math.exp(-k * dt));
    this.moveHorizontal(this.velocity.clone().multiplyScalar(dt));

    if (input.jumpQueued && this.grounded) {
      this.verticalVelocity = this.jumpSpeed;
      this.grounded = false;
    }
    input.jumpQueued = false;
    this.verticalVelocity -= this.gravity * dt;
    this.moveVertical(this.verticalVelocity * dt);

    if (this.position.y < this.killY) this.respawn();
  }

  moveHorizontal(delta) {
    const heights = [this.stepHeight + 0.05, this.height * 0.55, this.height - 0.1];
    const offsets = [-0.8 * this.radius, 0, 0.8 * this.radius];
    const origin = new THREE.Vector3();
    for (let iteration = 0; iteration < 3; iteration++) {
      const length = delta.length();
      if (length < 1e-6) return;
      const dir = delta.clone().divideScalar(length);
      const side = new THREE.Vector3(-dir.z, 0, dir.x);
      let nearest = null;
      for (const h of heights) {
        for (const o of offsets) {
          origin.copy(this.position).addScaledVector(side, o);
          origin.y += h;
          const hit = this.cast(origin, dir, length + this.radius);
          if (hit && (!nearest || hit.distance < nearest.distance)) nearest = hit;
        }
      }
      if (!nearest) {
        this.position.add(delta);
        return;
      }
      const travel = Math.max(0, nearest.distance - this.radius);
      const moved = Math.min(travel, length);
      this.position.addScaledVector(dir, moved);
      const normal = this.worldNormal(nearest);
      if (!normal) return;
      normal.y = 0;
      if (normal.lengthSq() < 1e-6) return;
      normal.normalize();
      if (normal.dot(dir) > 0) normal.negate();
      const rest = dir.multiplyScalar(length - moved);
      delta = rest.addScaledVector(normal, -rest.dot(normal));
    }
  }

  groundBelow(top, range) {
    const down = new THREE.Vector3(0, -1, 0);
    const probes = [[0, 0], [0.7, 0], [-0.7, 0], [0, 0.7], [0, -0.7]];
    const origin = new THREE.Vector3();
    let nearest = Infinity;
    for (const [ox, oz] of probes) {
      origin.set(this.position.x + ox * this.radius, top, this.position.z + oz * this.radius);
      const hit = this.cast(origin, down, range);
      if (hit && hit.distance < nearest) nearest = hit.distance;
    }
    return nearest === Infinity ? null : top - nearest;
  }

  moveVertical(dy) {
    if (dy > 0) {
      const origin = this.position.clone();
      origin.y += this.height - 0.05;
      if (this.cast(origin, new THREE.Vector3(0, 1, 0), dy + 0.05)) {
        this.verticalVelocity = 0;
        return;
      }
      this.position.y += dy;
      this.grounded = false;
      return;
    }
    const snap = this.grounded ? this.stepHeight : 0;
    const top = this.position.y + this.stepHeight;
    const ground = this.groundBelow(top, this.stepHeight - dy + snap + 0.01);
    if (ground !== null && ground >= this.position.y + dy - snap) {
      this.position.y = ground;
      this.verticalVelocity = 0;
      this.grounded = true;
    } else {
      this.position.y += dy;
      this.grounded = false;
    }
  }

  applyToCamera(camera) {
    camera.position.set(this.position.x, this.position.y + this.eyeHeight, this.position.z);
    camera.rotation.set(this.pitch, this.yaw, 0, 'YXZ');
  }
}

function clearKeys() {
  input.keys.clear();
}

function setupKeyboard() {
  window.addEventListener('keydown', (event) => {
    input.keys.add(event.code);
    if (event.code === 'Space') {
      if (!event.repeat) input.jumpQueued = true;
      event.preventDefault();
    }
  });
  window.addEventListener('keyup', (event) => input.keys.delete(event.code));
  window.addEventListener('blur', clearKeys);
}

function startFallback() {
  dragFallback = true;
  input.active = true;
  overlay.classList.add('hidden');
}

function startPlaying() {
  if (isTouch) {
    input.active = true;
    overlay.classList.add('hidden');
    const root = document.documentElement;
    if (root.requestFullscreen) root.requestFullscreen().catch(() => {});
    return;
  }
  try {
    const request = document.body.requestPointerLock();
    if (request && request.catch) request.catch(startFallback);
  } catch (error) {
    startFallback();
  }
}

function setupPointer() {
  document.addEventListener('pointerlockchange', () => {
    const locked = document.pointerLockElement === document.body;
    input.active = locked;
    overlay.classList.toggle('hidden', locked);
    if (!locked) clearKeys();
  });
  document.addEventListener('pointerlockerror', startFallback);
  window.addEventListener('mousedown', () => { dragging = true; });
  window.addEventListener('mouseup', () => { dragging = false; });
  window.addEventListener('mousemove', (event) => {
    if (isTouch) return;
    const locked = document.pointerLockElement === document.body;
    if (locked || (dragFallback && dragging && input.active)) {
      input.lookDX += event.movementX;
      input.lookDY += event.movementY;
    }
  });
}

function setupTouch() {
  let stickPointer = null;
  let lookPointer = null;
  let lastX = 0;
  let lastY = 0;
  const resetStick = () => {
    stickPointer = null;
    input.moveX = 0;
    input.moveY = 0;
    joystickKnob.style.transform = '';
  };
  const moveStick = (event) => {
    const box = joystick.getBoundingClientRect();
    const radius = box.width / 2;
    const limit = 0.75 * radius;
    let dx = event.clientX - (box.left + radius);
    let dy = event.clientY - (box.top + box.height / 2);
    const length = Math.hypot(dx, dy);
    if (length > limit) {
      dx *= limit / length;
      dy *= limit / length;
    }
    joystickKnob.style.transform = `translate(${dx}px, ${dy}px)`;
    input.moveX = dx / limit;
    input.moveY = -dy / limit;
  };
  joystick.addEventListener('pointerdown', (event) => {
    stickPointer = event.pointerId;
    joystick.setPointerCapture(event.pointerId);
    moveStick(event);
    event.stopPropagation();
  });
  joystick.addEventListener('pointermove', (event) => {
    if (event.pointerId === stickPointer) moveStick(event);
  });
  for (const type of ['pointerup', 'pointercancel']) {
    joystick.addEventListener(type, (event) => {
      if (event.pointerId === stickPointer) resetStick();
    });
  }
  jumpButton.addEventListener('pointerdown', (event) => {
    input.jumpQueued = true;
    jumpButton.classList.add('pressed');
    event.stopPropagation();
    event.preventDefault();
  });
  for (const type of ['pointerup', 'pointercancel']) {
    jumpButton.addEventListener(type, () => jumpButton.classList.remove('pressed'));
  }
  window.addEventListener('pointerdown', (event) => {
    if (!isTouch || !input.active || lookPointer !== null || event.pointerType === 'mouse') return;
    if (joystick.contains(event.target) || jumpButton.contains(event.target)) return;
    lookPointer = event.pointerId;
    lastX = event.clientX;
    lastY = event.clientY;
  });
  window.addEventListener('pointermove', (event) => {
    if (event.pointerId !== lookPointer) return;
    const scale = TOUCH_SENSITIVITY / MOUSE_SENSITIVITY;
    input.lookDX += (event.clientX - lastX) * scale;
    input.lookDY += (event.clientY - lastY) * scale;
    lastX = event.clientX;
    lastY = event.clientY;
  });
  for (const type of ['pointerup', 'pointercancel']) {
    window.addEventListener(type, (event) => {
      if (event.pointerId === lookPointer) lookPointer = null;
    });
  }
}

async function start() {
  if (isTouch) {
    document.body.classList.add('touch');
    document.querySelector('.desktop-help').hidden = true;
    document.querySelector('.touch-help').hidden = false;
    playButton.textContent = 'Tap to play';
  }
  if (location.protocol === 'file:') {
    showError(HTTP_ONLY_MESSAGE);
    return;
  }
  try {
    const response = await fetch('game.json', { cache: 'no-store' });
    if (!response.ok) throw new Error('game.json: HTTP ' + response.status);
    const game = await response.json();

    const renderer = new THREE.WebGLRenderer({ antialias: true });
    renderer.setPixelRatio(Math.min(window.devicePixelRatio, 2));
    renderer.setSize(window.innerWidth, window.innerHeight);
    renderer.toneMapping = THREE.ACESFilmicToneMapping;
    renderer.toneMappingExposure = 0.9;
    renderer.shadowMap.enabled = true;
    renderer.shadowMap.type = THREE.PCFSoftShadowMap;
    document.body.insertBefore(renderer.domElement, document.body.firstChild);

    const scene = new THREE.Scene();
    scene.background = new THREE.Color(0x9ec5ea);
    const camera = new THREE.PerspectiveCamera(70, window.innerWidth / window.innerHeight, 0.05, 2000);

    setStatus('Loading scene…');
    const sceneFile = typeof game.scene === 'string' && game.scene !== '' ? game.scene : 'scene.glb';
    const gltf = await new GLTFLoader().loadAsync(sceneFile + '?v=' + Date.now());
    scene.add(gltf.scene);

    const colliders = [];
    gltf.scene.traverse((object) => {
      if (!object.isMesh) return;
      object.castShadow = true;
      object.receiveShadow = true;
      const materials = Array.isArray(object.material) ? object.material : [object.material];
      for (const material of materials) {
        material.side = THREE.DoubleSide;
        if (material.map) applyGltfUvTransform(material.map);
      }
      colliders.push(object);
    });
    scene.updateMatrixWorld(true);

    const bounds = new THREE.Box3().setFromObject(gltf.scene);
    if (bounds.isEmpty()) bounds.set(new THREE.Vector3(-10, -1, -10), new THREE.Vector3(10, 1, 10));
    const size = bounds.getSize(new THREE.Vector3());
    const centre = bounds.getCenter(new THREE.Vector3());
    const extent = Math.max(size.x, size.y, size.z, 10);

    scene.add(new THREE.HemisphereLight(0xdfeaff, 0x5b5245, 0.9));
    const sun = new THREE.DirectionalLight(0xfff4e0, 1.9);
    sun.position.copy(centre).add(new THREE.Vector3(0.45, 1.0, 0.3).multiplyScalar(extent));
    sun.target.position.copy(centre);
    sun.castShadow = true;
    sun.shadow.mapSize.set(2048, 2048);
    const shadowCamera = sun.shadow.camera;
    shadowCamera.left = -0.75 * extent;
    shadowCamera.right = 0.75 * extent;
    shadowCamera.bottom = -0.75 * extent;
    shadowCamera.top = 0.75 * extent;
    shadowCamera.near = 0.1;
    shadowCamera.far = 4 * extent;
    shadowCamera.updateProjectionMatrix();
    sun.shadow.bias = -0.0003;
    sun.shadow.normalBias = 0.03;
    scene.add(sun);
    scene.add(sun.target);
    scene.fog = new THREE.Fog(0x9ec5ea, 2 * extent, 8 * extent);

    const spawnJson = game.spawn || {};
    const p = Array.isArray(spawnJson.position) ? spawnJson.position : [0, 0, 5];
    const degrees = Math.PI / 180;
    const player = new Player(game.player || {}, colliders, bounds.min.y - 25, {
      position: new THREE.Vector3(Number(p[0]) || 0, Number(p[1]) || 0, Number(p[2]) || 0),
      yaw: (Number(spawnJson.yawDeg) || 0) * degrees,
      pitch: (Number(spawnJson.pitchDeg) || 0) * degrees,
    });
    player.applyToCamera(camera);
    window.addEventListener('resize', () => {
      camera.aspect = window.innerWidth / window.innerHeight;
      camera.updateProjectionMatrix();
      renderer.setSize(window.innerWidth, window.innerHeight);
    });
    window.kivo = { player, input, scene, camera };

    setStatus(typeof game.title === 'string' && game.title !== '' ? '' : 'Ready');
    playButton.hidden = false;
    overlay.addEventListener('click', startPlaying);

    let last = performance.now();
    renderer.setAnimationLoop(() => {
      const now = performance.now();
      const dt = Math.min((now - last) / 1000, 0.05);
      last = now;
      if (input.active) player.update(dt);
      player.applyToCamera(camera);
      renderer.render(scene, camera);
    });
  } catch (error) {
    console.error(error);
    showError('Could not load the game:\n' + (error && error.message ? error.message : String(error)));
  }
}

setupKeyboard();
setupPointer();
setupTouch();
start();
