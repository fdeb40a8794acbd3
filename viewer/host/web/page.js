// The page around terrview: starts the viewer on the sample terrain at once,
// starts it again on dropped or opened files, offers its screenshots, and
// reports what it showed (window.terrviewReport) for tests.
//
// Address parameters:
//   script[=FILE]   play an input script on the virtual clock (no FILE: the
//                   demo flight); FILE is fetched from this server
//   args=WORDS      more words for the command line (switches and --options)
//   digests=K,...   report SHA-256 digests of the screen and the DAC as shown
//                   at the boundaries of these frames ("all": every frame)
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const statusLine = document.getElementById('status');
  const log = document.getElementById('log');
  const pictures = document.getElementById('pictures');

  const sampleMap = '/data/jacksboro.sem';
  const demoFlight = '/data/demo-flight.txt';
  const mapPattern = /\.(mem|sem|tem)$/i;

  // What the next run is started on. Files the user gave live in /work, the
  // program's current folder, where its screenshots go too.
  const chosen = {
    map: null, // {name, bytes} or null for the sample terrain
    palettes: [], // [{name, bytes}]
  };

  const report = {
    runs: 0,
    frames: 0, // frames shown in the current run
    exitCode: null, // of the last run that ended
    done: false, // the current run has ended
    digests: {}, // frame -> {screen, dac}
    last: null, // {frame, screen, dac} digests of the run's last shown frame
    files: {}, // name -> base64 of files the run wrote into /work, at its end
    seconds: 0, // from the first to the last frame shown
  };
  window.terrviewReport = report;

  const allDigests = params.get('digests') === 'all';
  const digestFrames = new Set(
    (params.get('digests') || '').split(',').filter((s) => s !== '').map(Number));
  let lastShown = null; // {frame, screen, dac} as last shown

  let instance = null; // the running program's module
  let running = false;
  let ended = null; // resolves when the running program has ended
  let wasmModule = null; // compiled once, instantiated for every run
  let dataPackage = null; // the preloaded files, fetched once
  let firstFrameTime = 0;
  let offered = new Set(); // pictures already offered for download

  function say(text) {
    log.textContent += text + '\n';
    log.scrollTop = log.scrollHeight;
  }

  function showNotice(text, onClick) {
    notice.textContent = text;
    notice.hidden = false;
    notice.onclick = onClick || null;
  }

  // The picture: the largest whole multiple of 320 x 240 that fits the stage
  // (4:3, each pixel 1.2 times as tall as wide), or smaller with the same shape.
  function fitCanvas() {
    const full = document.fullscreenElement === stage;
    const width = full ? stage.clientWidth : Math.min(stage.parentElement.clientWidth, 1280);
    const height = full ? stage.clientHeight : Math.max(240, window.innerHeight - 160);
    let scale = Math.floor(Math.min(width / 320, height / 240));
    let w;
    let h;
    if (scale >= 1) {
      w = 320 * scale;
      h = 240 * scale;
    } else {
      scale = Math.min(width / 320, height / 240);
      w = Math.max(1, Math.floor(320 * scale));
      h = Math.max(1, Math.floor(240 * scale));
    }
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    if (!full) {
      stage.style.height = h + 'px';
    }
  }
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', () => {
    stage.style.height = '';
    // For tests and the console: end the running program (as a closed window).
  window.terrview = { stop };

  fitCanvas();
  });

  function hex(buffer) {
    return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
  }

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  let pending = []; // digests being computed
  async function digest(shown, entry) {
    entry.screen = hex(await crypto.subtle.digest('SHA-256', shown.screen));
    entry.dac = hex(await crypto.subtle.digest('SHA-256', shown.dac));
  }

  function onShown(module, pixels, dac) {
    report.frames += 1;
    const now = performance.now();
    if (report.frames === 1) {
      firstFrameTime = now;
    }
    report.seconds = (now - firstFrameTime) / 1000;
    lastShown = {
      frame: report.frames,
      screen: module.HEAPU8.slice(pixels, pixels + 64000),
      dac: module.HEAPU8.slice(dac, dac + 768),
    };
    if (allDigests || digestFrames.has(report.frames)) {
      const entry = {};
      report.digests[report.frames] = entry;
      pending.push(digest(lastShown, entry));
    }
    if (report.frames % 15 === 0 || wantPicture) {
      offerPictures(module);
    }
  }

  // New PNG files in /work (F12, the screenshot button, a script's
  // screenshots) become links that download them.
  let wantPicture = false;
  function offerPictures(module) {
    let names;
    try {
      names = module.FS.readdir('/work');
    } catch (e) {
      return;
    }
    for (const name of names) {
      if (!/\.png$/i.test(name) || offered.has(name)) {
        continue;
      }
      const bytes = module.FS.readFile('/work/' + name);
      if (bytes.length === 0) {
        continue; // made ready by the program, not written yet
      }
      offered.add(name);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
      link.download = name;
      link.textContent = name;
      pictures.appendChild(link);
      if (wantPicture) {
        wantPicture = false;
        link.click();
      }
    }
  }

  async function loadOnce() {
    if (!wasmModule) {
      const [wasm, data] = await Promise.all([
        fetch('terrview.wasm').then((r) => r.arrayBuffer()),
        fetch('terrview.data').then((r) => r.arrayBuffer()),
      ]);
      wasmModule = await WebAssembly.compile(wasm);
      dataPackage = data;
    }
  }

  function readFileFromServer(url) {
    return fetch(url).then((r) => {
      if (!r.ok) {
        throw new Error('cannot fetch ' + url + ' (' + r.status + ')');
      }
      return r.arrayBuffer();
    }).then((b) => new Uint8Array(b));
  }

  // Ends the running program as a closed window does (Esc held) and waits
  // for it to finish.
  async function stop() {
    if (running && instance) {
      instance._WebAskClose();
      await ended;
    }
  }

  let startCount = 0; // the latest start wins when several overlap
  async function start(options = {}) {
    const mine = ++startCount;
    await stop();
    await loadOnce();
    if (mine !== startCount || running) {
      return;
    }
    notice.hidden = true;
    pictures.textContent = '';
    offered = new Set();
    report.runs += 1;
    report.frames = 0;
    report.exitCode = null;
    report.done = false;
    report.digests = {};
    report.last = null;
    report.files = {};
    pending = [];
    lastShown = null;
    report.seconds = 0;

    const files = [];
    let map = sampleMap;
    if (chosen.map) {
      files.push(chosen.map);
      map = chosen.map.name;
    }
    const args = [map];
    for (const palette of chosen.palettes) {
      files.push(palette);
      args.push('/p' + palette.name);
    }
    if (params.get('args')) {
      args.push(...params.get('args').trim().split(/\s+/));
    }
    if (options.script) {
      args.push('--script', options.script.name);
      if (options.script.bytes) {
        files.push(options.script);
      }
    }
    statusLine.textContent = (chosen.map ? chosen.map.name : 'the sample terrain') +
      (chosen.palettes.length ? ', ' + chosen.palettes.map((p) => p.name).join(', ') : '') +
      (options.script ? ' — playing ' + options.script.name : '');

    let finish;
    ended = new Promise((resolve) => { finish = resolve; });
    running = true;
    const module = {
      noInitialRun: true,
      print: say,
      printErr: say,
      onShown: (pixels, dac) => onShown(module, pixels, dac),
      preRun: [function () {
        const FS = module.FS;
        FS.mkdir('/work');
        for (const f of files) {
          FS.writeFile('/work/' + f.name, f.bytes);
        }
        FS.chdir('/work');
      }],
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(wasmModule, imports).then((inst) => receive(inst, wasmModule));
        return {};
      },
      getPreloadedPackage: () => dataPackage,
      onExit: (code) => ended_(code),
      locateFile: (path) => path,
    };
    const ended_ = async (code) => {
      if (!running) {
        return;
      }
      running = false;
      if (lastShown) {
        report.last = { frame: lastShown.frame };
        pending.push(digest(lastShown, report.last));
      }
      await Promise.all(pending);
      report.exitCode = code;
      try {
        for (const name of module.FS.readdir('/work')) {
          const path = '/work/' + name;
          if (module.FS.isFile(module.FS.stat(path).mode)) {
            report.files[name] = base64(module.FS.readFile(path));
          }
        }
      } catch (e) {
        // nothing written
      }
      offerPictures(module);
      report.done = true;
      if (code === 0) {
        showNotice('The flight has ended.\nClick here to fly again.', () => start());
      } else {
        showNotice('terrview stopped (status ' + code + '); its messages are below.\n' +
          'Drop another file, or click here to fly the sample terrain.',
        () => { chosen.map = null; chosen.palettes = []; start(); });
      }
      finish(code);
    };
    module.onAbort = () => ended_(-1);
    instance = await createTerrview(module);
    ended_(await runMain(module, ['terrview', ...args]));
  }

  // Calls main with the arguments; its status arrives when the frame loop,
  // which waits for the browser every frame, has ended.
  async function runMain(module, argv) {
    const pointers = argv.map((word) => {
      const size = module.lengthBytesUTF8(word) + 1;
      const p = module._malloc(size);
      module.stringToUTF8(word, p, size);
      return p;
    });
    const list = module._malloc(4 * (pointers.length + 1));
    pointers.forEach((p, i) => { module.HEAPU32[(list >> 2) + i] = p; });
    module.HEAPU32[(list >> 2) + pointers.length] = 0;
    try {
      return await module.ccall('main', 'number', ['number', 'number'], [argv.length, list],
        { async: true });
    } catch (e) {
      return e && e.name === 'ExitStatus' ? e.status : -1;
    }
  }

  async function startWithFiles(fileList) {
    const maps = [];
    const palettes = [];
    for (const file of fileList) {
      const entry = { name: file.name.replace(/[\/\\]/g, '_'), bytes: new Uint8Array(await file.arrayBuffer()) };
      (mapPattern.test(file.name) ? maps : palettes).push(entry);
    }
    if (maps.length) {
      chosen.map = maps[maps.length - 1];
    }
    if (palettes.length) {
      chosen.palettes = palettes;
    }
    if (maps.length || palettes.length) {
      start();
    }
  }

  async function scriptFromParams() {
    if (!params.has('script')) {
      return null;
    }
    const name = params.get('script');
    if (name === '' || name === 'demo') {
      return { name: demoFlight, bytes: null };
    }
    return { name: name.split('/').pop(), bytes: await readFileFromServer(name) };
  }

  stage.addEventListener('dragover', (e) => {
    e.preventDefault();
    stage.classList.add('dropping');
  });
  stage.addEventListener('dragleave', () => stage.classList.remove('dropping'));
  stage.addEventListener('drop', (e) => {
    e.preventDefault();
    stage.classList.remove('dropping');
    startWithFiles(e.dataTransfer.files);
  });
  document.getElementById('files').addEventListener('change', (e) => {
    startWithFiles(e.target.files);
    e.target.value = '';
  });
  document.getElementById('shot').addEventListener('click', () => {
    if (running && instance) {
      wantPicture = true;
      instance._WebAskScreenshot();
    }
  });
  document.getElementById('demo').addEventListener('click', () => {
    start({ script: { name: demoFlight, bytes: null } });
  });
  document.getElementById('sample').addEventListener('click', () => {
    chosen.map = null;
    chosen.palettes = [];
    start();
  });

  // For tests and the console: end the running program (as a closed window).
  window.terrview = { stop };

  fitCanvas();
  scriptFromParams().then((script) => start(script ? { script } : {})).catch((e) => {
    say(String(e));
    showNotice(String(e));
  });
})();
