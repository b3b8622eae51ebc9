// What both partner pages share: the image size and pane share of bench_chart_firstdata
// (1440 x 900, the MACD pane 0.14 of the height), slots 6 px wide (5 px candles, 1 px gap), the
// seeded walk, and the clock. Each data-in is a symbol switch to a new data set; the time runs
// from handing it over until the library's draws are on the canvases (rasterised: a pixel read
// back forces it), and, for reference, until the next frame after them.
/* global benchFrames */
'use strict';

const WIDTH = 1440;
const HEIGHT = 900;
const MACD_HEIGHT = Math.round(0.14 * (HEIGHT - 0.3));
const SLOT = 6;

// The same shape as the C++ bench's walk(): 2000 to start, normal steps of 1.5, high and low
// half a point beyond the body, one-minute bars, oldest first.
function walk(n, seed) {
  let s = seed >>> 0;
  const uniform = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const normal = () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
  const out = new Array(n);
  let price = 2000;
  for (let i = 0; i < n; ++i) {
    const open = price;
    const close = price + normal() * 1.5;
    out[i] = {
      time: 1600000000 + i * 60,
      open,
      high: Math.max(open, close) + 0.5,
      low: Math.min(open, close) - 0.5,
      close,
      volume: 1000,
    };
    price = close;
  }
  return out;
}

function nextFrame() {
  return new Promise((resolve) => benchFrames.raw(resolve));
}

async function settle() {
  do await nextFrame();
  while (benchFrames.pending() > 0);
}

function mean(values) {
  return values.reduce((a, b) => a + b, 0) / values.length;
}

function near(a, b) {
  return Math.abs(a - b) <= 1e-9 * Math.abs(b);
}

// Share of the pane that is inked: pixels neither transparent nor the white background, over
// the pane's own area (a pane may stack several canvases).
function inked(canvasList) {
  let ink = 0;
  let area = 0;
  for (const c of canvasList) {
    const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < px.length; i += 4)
      if (px[i + 3] !== 0 && !(px[i] > 245 && px[i + 1] > 245 && px[i + 2] > 245)) ++ink;
    area = Math.max(area, c.width * c.height);
  }
  return area ? ink / area : 0;
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// One data-in through `partner.dataIn(data, ticker)`; done once the library has no frame
// callback left and `partner.holds(data)` says the data and its indicators are in.
function timeDataIn(partner, data, ticker) {
  return new Promise((resolve) => {
    let t0 = 0;
    benchFrames.onIdle = () => {
      if (!partner.holds(data)) return;
      benchFrames.onIdle = null;
      for (const c of document.querySelectorAll('#chart canvas')) c.getContext('2d').getImageData(0, 0, 1, 1);
      const drawn = performance.now() - t0;
      benchFrames.raw(() => resolve({ drawn, frame: performance.now() - t0 }));
    };
    t0 = performance.now();
    partner.dataIn(data, ticker);
  });
}

// First data-in (cold), `warmup` more not counted, then `rounds` timed ones; each data set is
// built (in the library's own shape: `partner.prepare`), and the heap collected where the page may, before its clock starts. `partner.check`
// throws unless the newest bar's values and the panes' pixels are there.
async function runBench(partner, n, warmup, rounds) {
  if (document.visibilityState !== 'visible') throw new Error(`the page is ${document.visibilityState}`);
  const dom = document.getElementById('chart');
  dom.style.width = WIDTH + 'px';
  dom.style.height = HEIGHT + 'px';
  partner.setup(dom);
  await settle();
  const runs = [];
  let first = null;
  let checked = null;
  for (let r = 0; r < 1 + warmup + rounds; ++r) {
    const data = partner.prepare(walk(n, 1000 + r));
    if (typeof gc === 'function') gc();
    await settle();
    const t = await timeDataIn(partner, data, `S${r}`);
    await settle();
    checked = partner.check(data);
    if (r === 0) first = t;
    else if (r > warmup) runs.push(t);
  }
  return {
    name: partner.name,
    visibility: document.visibilityState,
    version: partner.version,
    first,
    drawn: median(runs.map((t) => t.drawn)),
    frame: median(runs.map((t) => t.frame)),
    runs: runs.map((t) => +t.drawn.toFixed(2)),
    checked,
  };
}
