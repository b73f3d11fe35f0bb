// Opens a dashboard page in headless Chromium, on a phone and on a desktop,
// and checks that it is drawn: every chart laid out and visible, with its
// bars or points, a title and labelled axes inside it, tick labels that do
// not run into each other, and nothing wider than the screen.
//   node report-page.cjs PAGE.html SHOT_PREFIX   (NODE_PATH: playwright-core)
// Prints "ok" and writes SHOT_PREFIX-phone.png and -desktop.png; on a fault
// prints what is wrong and exits 1.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const [page, shots] = process.argv.slice(2);
const executablePath = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));

async function check(viewport, name) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'inkfist-report-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, headless: true, viewport, deviceScaleFactor: 2,
    args: ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const requests = [];
  try {
    const tab = context.pages()[0] || (await context.newPage());
    tab.on('request', (r) => { if (!r.url().startsWith('file:')) requests.push(r.url()); });
    await tab.goto('file://' + path.resolve(page));
    const found = await tab.evaluate(() => {
      const faults = [];
      const box = (e) => e.getBoundingClientRect();
      const visible = (e) => { const b = box(e); return b.width > 0 && b.height > 0; };
      const inside = (e, outer) => {
        const b = box(e), o = box(outer);
        return b.left >= o.left - 1 && b.right <= o.right + 1 && b.top >= o.top - 1 && b.bottom <= o.bottom + 1;
      };
      const charts = [...document.querySelectorAll('svg.chart')];
      if (charts.length !== 5) faults.push(charts.length + ' charts');
      let marks = 0, smallest = 99;
      for (const svg of charts) {
        const title = svg.querySelector('.chart-title');
        const name = title ? title.textContent : '(untitled)';
        if (!visible(svg) || box(svg).width < 250) faults.push(name + ': laid out ' + box(svg).width + ' px wide');
        if (!title || !visible(title)) faults.push(name + ': no visible title');
        for (const cls of ['x-label', 'y-label']) {
          const l = svg.querySelector('.' + cls);
          if (!l || !l.textContent.trim() || !visible(l) || !inside(l, svg)) faults.push(name + ': no ' + cls);
        }
        const shapes = [...svg.querySelectorAll('rect.bar, circle.point')].filter(visible);
        if (!shapes.length) faults.push(name + ': nothing drawn');
        marks += shapes.length;
        const ticks = [...svg.querySelectorAll('.x-tick')];
        if (!ticks.length) faults.push(name + ': no tick labels');
        // Level labels side by side must not touch; slanted ones (35
        // degrees) must stand a line's height apart across their slant.
        const scale = box(svg).width / svg.viewBox.baseVal.width;
        for (let i = 1; i < ticks.length; ++i) {
          const a = box(ticks[i - 1]), b = box(ticks[i]);
          let overlap;
          if (ticks[i].classList.contains('aslant')) {
            const line = parseFloat(getComputedStyle(ticks[i]).fontSize) * scale;
            overlap = (b.right - a.right) * Math.sin(35 * Math.PI / 180) < line;
          } else {
            overlap = a.right > b.left + 1 && a.bottom > b.top + 1 && b.bottom > a.top + 1;
          }
          if (overlap)
            faults.push(name + ': tick labels "' + ticks[i - 1].textContent + '" and "' + ticks[i].textContent + '" overlap');
        }
        for (const t of svg.querySelectorAll('text')) {
          if (!inside(t, svg)) faults.push(name + ': "' + t.textContent + '" sticks out of the chart');
          smallest = Math.min(smallest, box(t).height);
        }
      }
      const wide = document.documentElement.scrollWidth > window.innerWidth;
      if (wide) faults.push('the page is ' + document.documentElement.scrollWidth + ' px wide on a ' + window.innerWidth + ' px screen');
      return { faults, marks, smallest };
    });
    if (found.smallest < 10) found.faults.push('text as small as ' + found.smallest.toFixed(1) + ' px');
    if (requests.length) found.faults.push('fetched ' + requests.join(', '));
    await tab.screenshot({ path: shots + '-' + name + '.png', fullPage: true });
    return found.faults.map((f) => name + ': ' + f);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

(async () => {
  const faults = [
    ...(await check({ width: 390, height: 844 }, 'phone')),
    ...(await check({ width: 1280, height: 900 }, 'desktop')),
  ];
  if (faults.length) {
    console.log(faults.join('\n'));
    process.exit(1);
  }
  console.log('ok');
})().catch((e) => {
  console.log('report-page: ' + (e && e.message ? e.message : e));
  process.exit(2);
});
