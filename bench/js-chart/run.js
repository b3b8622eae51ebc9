// Opens a partner page in headless Chromium (software rendering, a visible page) and prints
// its median data-in to drawn frame. Usage: node run.js [bars] [timed rounds] [page]
// where page is chart (the k-line chart library, the default) or lwc (the lighter one).
// CHROMIUM names the browser; else chromium on PATH.
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const path = require('path');
const { pathToFileURL } = require('url');

const bars = Number(process.argv[2] || 100000);
const rounds = Number(process.argv[3] || 11);
const pageName = process.argv[4] || 'chart';
const warmup = 3;

function browserPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH: install Debian\'s chromium, or set CHROMIUM');
  }
}

(async () => {
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--js-flags=--expose-gc',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: browserPath(), headless: true, args });
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 1 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(pathToFileURL(path.join(__dirname, `${pageName}.html`)).href);
    if (errors.length) throw new Error(errors.join('\n'));
    page.setDefaultTimeout(0);
    const r = await Promise.race([
      page.evaluate(([n, w, k]) => window.runPartner(n, w, k), [bars, warmup, rounds]),
      // unref: the guard must not keep node alive once the run is done
      new Promise((_, reject) => setTimeout(() => reject(new Error('not done within 10 minutes')), 600000).unref()),
    ]);
    if (r.visibility !== 'visible') throw new Error(`page was ${r.visibility}`);
    console.log(
      `${r.name} ${r.version}/${bars} median ${r.drawn.toFixed(2)} ms drawn, ${r.frame.toFixed(2)} ms to the next frame` +
        ` (first ${r.first.drawn.toFixed(1)} ms; MACD ${r.checked.macd.toFixed(4)}, BOLL mid ${r.checked.bollMid.toFixed(2)},` +
        ` ${(r.checked.candleInk * 100).toFixed(1)} % / ${(r.checked.macdInk * 100).toFixed(1)} % inked, MACD pane ${r.checked.macdPaneHeight} px)`,
    );
    if (process.env.VERBOSE) console.log('runs', r.runs.join(' '));
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
