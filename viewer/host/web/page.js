// The page around terrview: starts the viewer on the sample terrain at once,
// starts it again on dropped or opened files, offers what a run writes
// (screenshots, GIFs, recordings) for download, shows the program's text as a
// terminal would, and reports what it showed (window.terrviewReport) for
// tests.
//
// Address parameters (files only from this page's own server):
//   map=FILE        start on this mesh map file, or import this elevation
//                   model (a file the page takes for one when dropped) and
//                   start on the result
//   script[=FILE]   play an input script on the virtual clock, on whichever
//                   map is flown, at every start (no FILE: the demo flight)
//   args=WORDS      more words for the command line (switches and --options;
//                   the options that make no sense in a page are refused)
//   digests=K,...   report SHA-256 digests of the screen and the DAC as shown
//                   at the boundaries of these frames ("all": every frame)
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const noticeActions = document.getElementById('notice-actions');
  const noticeProgress = document.getElementById('notice-progress');
  const statusLine = document.getElementById('status');
  const log = document.getElementById('log');
  const pictures = document.getElementById('pictures');
  const touchControls = document.getElementById('touch');

  const sampleMap = '/data/jacksboro.sem';
  const demoFlight = '/data/demo-flight.txt';
  const mapPattern = /\.(mem|sem|tem)$/i;

  // Options of the command line that have no meaning in a page: it has no
  // window to size and no terminal to run headless in, and the DEM import of
  // --dem runs a program the page does not have.
  const refusedOptions = ['--headless', '--frames', '--scale', '--fullscreen', '--square-pixels',
    '--dem'];

  // What the next run is started on. Files stay as the browser's File (or the
  // bytes fetched for an address parameter) and are read only when a run
  // starts; each run's copy goes with its program. They live in /work, the
  // program's current folder, where its outputs go too.
  const chosen = {
    map: null, // {name, file} or {name, bytes}; null: the sample terrain
    palettes: [], // [{name, file}]
    script: null, // {name, bytes}: the address's script, played at every start
    ignoreArgs: false, // the address's args were refused; run without them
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
    notice: '', // the text of the notice on the picture ('' when none)
    refused: 0, // files and parameters the page refused
    args: [], // the current run's command line after the program's name
    largestMapFile: 0, // the loader's limit on map files
    largestPaletteFile: 0, // the palette reader's limit
    imports: 0, // elevation models imported
    importBytes: 0, // of GDAL's files, as far as they have arrived
    importSummary: [], // the last import's summary lines
    importNotes: [], // and its notes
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
  let largestMapFile = Infinity; // the loader's limit, from the first instance
  let largestPaletteFile = Infinity; // the palette reader's, likewise
  let firstFrameTime = 0;
  let offered = new Set(); // outputs already offered for download
  let inputs = new Set(); // names of the files the run was given

  // ---- the notice on the picture and the program's text ---------------------

  // A notice over the picture, with buttons for what can be done next.
  function showNotice(text, actions = []) {
    noticeText.textContent = text;
    noticeProgress.hidden = true;
    noticeActions.textContent = '';
    for (const [label, act] of actions) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', act);
      noticeActions.appendChild(button);
    }
    notice.hidden = false;
    report.notice = text;
  }

  function hideNotice() {
    notice.hidden = true;
    report.notice = '';
  }

  // The page's own refusal of a file or a parameter: the flight goes on.
  function refuse(text) {
    report.refused += 1;
    showNotice(text, [['OK', () => { hideNotice(); canvas.focus(); }]]);
  }

  // The program's standard output and error as a terminal shows them: every
  // byte as it is written (a line without its end too), a carriage return
  // back to the line's start, a backspace one column back, UTF-8 decoded.
  const terminal = {
    lines: [''],
    column: 0,
    decoders: {},
    drawn: true,
  };
  const terminalLines = 2000;

  function terminalClear() {
    terminal.lines = [''];
    terminal.column = 0;
    terminal.decoders = {};
    terminalDraw();
  }

  function terminalPut(text) {
    const lines = terminal.lines;
    let line = lines[lines.length - 1];
    for (const c of text) {
      if (c === '\n') {
        lines[lines.length - 1] = line;
        lines.push('');
        line = '';
        terminal.column = 0;
      } else if (c === '\r') {
        terminal.column = 0;
      } else if (c === '\b') {
        terminal.column = Math.max(0, terminal.column - 1);
      } else if (c !== '\x07') {
        const at = terminal.column;
        line = line.padEnd(at, ' ');
        line = line.slice(0, at) + c + line.slice(at + 1);
        terminal.column += 1;
      }
    }
    lines[lines.length - 1] = line;
    if (lines.length > terminalLines) {
      lines.splice(0, lines.length - terminalLines);
    }
    if (terminal.drawn) {
      terminal.drawn = false;
      requestAnimationFrame(terminalDraw);
    }
  }

  function terminalDraw() {
    terminal.drawn = true;
    const text = terminal.lines.join('\n');
    if (log.textContent !== text) {
      log.textContent = text;
      log.scrollTop = log.scrollHeight;
    }
  }

  // One byte of a stream (null: the stream is flushed).
  function terminalByte(stream, byte) {
    const decoder = terminal.decoders[stream] ||
      (terminal.decoders[stream] = new TextDecoder('utf-8'));
    if (byte === null || byte === undefined) {
      terminalPut(decoder.decode());
      return;
    }
    terminalPut(decoder.decode(new Uint8Array([byte & 0xff]), { stream: true }));
  }

  function say(text) {
    if (terminal.column > 0 || terminal.lines[terminal.lines.length - 1] !== '') {
      terminalPut('\n');
    }
    terminalPut(text + '\n');
  }

  // ---- the picture ------------------------------------------------------------

  // The picture: the largest whole multiple of 320 x 240 that fits the stage
  // (4:3, each pixel 1.2 times as tall as wide), or smaller with the same shape.
  function fitCanvas() {
    const full = document.fullscreenElement === stage;
    const width = full ? stage.clientWidth : Math.min(stage.parentElement.clientWidth, 1280);
    const reserved = touchControls.hidden ? 160 : 160 + touchControls.offsetHeight;
    const height = full ? stage.clientHeight : Math.max(200, window.innerHeight - reserved);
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
    fitCanvas();
  });

  function clearPicture() {
    const context = canvas.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  // The picture takes the keys while it has the focus: at the start and
  // after a click (the program's mouse handler keeps the click's own focus).
  canvas.addEventListener('mousedown', () => canvas.focus());

  // ---- what the run shows and writes ------------------------------------------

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
  // Both digests are asked for at once: each takes its copy of the bytes when
  // asked, before the next frame changes the buffers.
  async function digest(shown, entry) {
    const [screen, dac] = await Promise.all([crypto.subtle.digest('SHA-256', shown.screen),
      crypto.subtle.digest('SHA-256', shown.dac)]);
    entry.screen = hex(screen);
    entry.dac = hex(dac);
  }

  const frameWaiters = []; // [frame, resolve]: called once that frame is shown

  function onShown(module, pixels, dac) {
    report.frames += 1;
    const now = performance.now();
    if (report.frames === 1) {
      firstFrameTime = now;
      hideNotice();
    }
    report.seconds = (now - firstFrameTime) / 1000;
    // The screen and DAC go into buffers kept for the run, rather than new
    // copies every frame; a digest takes its own copy of the bytes at once.
    if (!lastShown) {
      lastShown = { frame: 0, screen: new Uint8Array(64000), dac: new Uint8Array(768) };
    }
    lastShown.frame = report.frames;
    lastShown.screen.set(module.HEAPU8.subarray(pixels, pixels + 64000));
    lastShown.dac.set(module.HEAPU8.subarray(dac, dac + 768));
    if (allDigests || digestFrames.has(report.frames)) {
      const entry = {};
      report.digests[report.frames] = entry;
      pending.push(digest(lastShown, entry));
    }
    if (report.frames % 15 === 0 || wantScreenshots > 0) {
      offerOutputs(module, /\.png$/i);
    }
    while (frameWaiters.length && frameWaiters[0][0] <= report.frames) {
      frameWaiters.shift()[1]();
    }
  }

  // Resolves once the frame after the one shown last has been shown (or the
  // run has ended): input given before it has reached the program by then.
  function nextFrame() {
    if (!running) {
      return Promise.resolve();
    }
    return new Promise((resolve) => frameWaiters.push([report.frames + 1, resolve]));
  }

  const types = { png: 'image/png', gif: 'image/gif', txt: 'text/plain' };

  // Files the run wrote into /work (F12, the screenshot button, a script's
  // screenshots, --gif, --record) become links that download them; the ones
  // matching `only` while it runs, all at its end. Each screenshot the button
  // or F12 asked for is downloaded at once.
  let wantScreenshots = 0;
  function offerOutputs(module, only) {
    let names;
    try {
      names = module.FS.readdir('/work');
    } catch (e) {
      return;
    }
    for (const name of names) {
      if (name === '.' || name === '..' || inputs.has(name) || offered.has(name) ||
          (only && !only.test(name))) {
        continue;
      }
      let bytes;
      try {
        if (!module.FS.isFile(module.FS.stat('/work/' + name).mode)) {
          continue;
        }
        bytes = module.FS.readFile('/work/' + name);
      } catch (e) {
        continue;
      }
      if (bytes.length === 0) {
        continue; // made ready by the program, not written yet
      }
      offered.add(name);
      const extension = (/\.([a-z]+)$/i.exec(name) || ['', ''])[1].toLowerCase();
      const link = document.createElement('a');
      link.href = URL.createObjectURL(
        new Blob([bytes], { type: types[extension] || 'application/octet-stream' }));
      link.download = name;
      link.textContent = name;
      pictures.appendChild(link);
      if (wantScreenshots > 0 && /^terrview-\d{4}\.png$/.test(name)) {
        wantScreenshots -= 1;
        link.click();
      }
    }
  }

  function clearOutputs() {
    for (const link of pictures.querySelectorAll('a')) {
      URL.revokeObjectURL(link.href);
    }
    pictures.textContent = '';
    offered = new Set();
  }

  // ---- loading and running the program ----------------------------------------

  // The program's files, fetched and compiled once; then the limits on map
  // and palette files, asked of an instance that runs nothing.
  let loading = null;
  function loadOnce() {
    if (!loading) {
      loading = (async () => {
        const [wasm, data] = await Promise.all([
          fetchBytes('terrview.wasm'),
          fetchBytes('terrview.data'),
        ]);
        wasmModule = await WebAssembly.compile(wasm);
        dataPackage = data.buffer;
        const probe = await createTerrview(moduleBase());
        largestMapFile = probe._WebLargestMapFile();
        report.largestMapFile = largestMapFile;
        largestPaletteFile = probe._WebLargestPaletteFile();
        report.largestPaletteFile = largestPaletteFile;
        showKeyHelp(probe.ccall('WebKeyHelp', 'string', [], []));
      })();
      loading.catch(() => { loading = null; });
    }
    return loading;
  }

  // The program's keys in the help, from the program's own table: one line a
  // row, the keys (each key cap in brackets) and a tab before what they do.
  // The page's own keys stay last.
  function showKeyHelp(text) {
    const own = document.querySelector('#key-help tr');
    if (!own) {
      return;
    }
    for (const line of text.split('\n').filter((l) => l)) {
      const [keys, action] = line.split('\t');
      const row = document.createElement('tr');
      const cell = document.createElement('td');
      for (const part of keys.split(/(\[[^\]]*\])/).filter((p) => p)) {
        if (part.startsWith('[')) {
          const cap = document.createElement('kbd');
          cap.textContent = part.slice(1, -1);
          cell.append(cap);
        } else {
          cell.append(part);
        }
      }
      const what = document.createElement('td');
      what.textContent = action;
      row.append(cell, what);
      own.parentNode.insertBefore(row, own);
    }
  }

  // What every instance of the program is made with.
  function moduleBase() {
    return {
      noInitialRun: true,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(wasmModule, imports).then((inst) => receive(inst, wasmModule));
        return {};
      },
      getPreloadedPackage: () => dataPackage,
      locateFile: (path) => path,
    };
  }

  // A file of this server; `largest`: refused when it has more bytes, before
  // its body is read when the server says its length.
  async function fetchBytes(url, largest = Infinity) {
    const r = await fetch(url);
    if (!r.ok) {
      throw new Error('cannot fetch ' + url + ' (' + r.status + ' ' + r.statusText + ')');
    }
    const tooLarge = () => new Error(url + ' is larger than any mesh map (' +
      largest.toLocaleString('en') + ' bytes)');
    if (Number(r.headers.get('Content-Length')) > largest) {
      r.body && r.body.cancel();
      throw tooLarge();
    }
    const bytes = new Uint8Array(await r.arrayBuffer());
    if (bytes.length > largest) {
      throw tooLarge();
    }
    return bytes;
  }

  // An address parameter's file: from this page's server only (no other
  // site, no data: or blob: address), and naming a file, not a folder.
  function addressFile(parameter, value) {
    let url;
    try {
      url = new URL(value, location.href);
    } catch (e) {
      throw new Error('?' + parameter + '=' + value + ' is not an address');
    }
    if (url.origin !== location.origin || !/^https?:$/.test(url.protocol)) {
      throw new Error('?' + parameter + '=' + value + ': the page reads files from its own ' +
        'server only (' + location.origin + ')');
    }
    const name = decodeURIComponent(url.pathname.split('/').pop());
    if (name === '' || name === '.' || name === '..') {
      throw new Error('?' + parameter + '=' + value + ' names a folder, not a file');
    }
    return { url: url.href, name: safeName(name) };
  }

  // A file's name as the program sees it in /work: one name, no folders.
  function safeName(name) {
    const plain = name.replace(/[\/\\\x00]/g, '_');
    return plain === '' || plain === '.' || plain === '..' ? 'file' : plain;
  }

  // Ends the running program as a closed window does (Esc held) and waits
  // for it to finish.
  async function stop() {
    if (running) {
      if (instance) {
        instance._WebAskClose();
      }
      await ended;
    }
  }

  // The address's args, unless refused: null when one of them is an option
  // the page does not take (told in a notice).
  function addressArgs() {
    if (chosen.ignoreArgs || !params.get('args')) {
      return [];
    }
    const words = params.get('args').trim().split(/\s+/).filter((w) => w !== '');
    const end = words.indexOf('--');
    const options = end < 0 ? words : words.slice(0, end);
    const bad = refusedOptions.filter((o) => options.includes(o));
    if (bad.length) {
      report.refused += 1;
      showNotice('The page does not take ' + bad.join(', ') + ' (?args=): ' +
        (bad.length > 1 ? 'these options have' : 'this option has') + ' no meaning in a page.',
      [['Fly without ?args', () => { chosen.ignoreArgs = true; start(); }]]);
      return null;
    }
    return words;
  }

  let startCount = 0; // the latest start wins when several overlap
  async function start(options = {}) {
    const mine = ++startCount;
    const superseded = () => mine !== startCount;
    await stop();
    if (superseded()) {
      return;
    }
    clearPicture();
    if (!wasmModule) {
      showNotice('Loading terrview…');
    }
    let files;
    let args;
    try {
      await loadOnce();
      if (superseded()) {
        return;
      }
      const extra = addressArgs();
      if (extra === null) {
        return;
      }
      // The files of this run, read now; each run gets its own copy.
      files = [];
      let map = sampleMap;
      if (chosen.map) {
        files.push(await fileBytes(chosen.map));
        map = chosen.map.name;
      }
      args = [map];
      for (const palette of chosen.palettes) {
        files.push(await fileBytes(palette));
        args.push('/p' + palette.name);
      }
      args.push(...extra);
      const script = options.script || chosen.script;
      if (script) {
        args.push('--script', script.name);
        if (script.bytes) {
          files.push(script);
        }
      }
      statusLine.textContent = (chosen.map ? chosen.map.name : 'the sample terrain') +
        (chosen.palettes.length ? ', ' + chosen.palettes.map((p) => p.name).join(', ') : '') +
        (script ? ' — playing ' + script.name.replace(/^\/data\//, '') : '');
    } catch (e) {
      if (!superseded()) {
        showNotice(String(e.message || e), [['Fly the sample terrain', flySample]]);
      }
      return;
    }
    if (superseded()) {
      return;
    }
    await run(files, args, superseded);
  }

  async function fileBytes(entry) {
    if (entry.bytes) {
      return entry;
    }
    return { name: entry.name, bytes: new Uint8Array(await entry.file.arrayBuffer()) };
  }

  // One run of the program on these files and arguments.
  async function run(files, args, superseded) {
    clearOutputs();
    terminalClear();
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
    wantScreenshots = 0;
    report.args = args;
    inputs = new Set(files.map((f) => f.name));

    let finish;
    ended = new Promise((resolve) => { finish = resolve; });
    running = true;
    const module = Object.assign(moduleBase(), {
      print: say,
      printErr: say,
      stdout: (byte) => terminalByte('stdout', byte),
      stderr: (byte) => terminalByte('stderr', byte),
      onShown: (pixels, dac) => onShown(module, pixels, dac),
      onScreenshotKey: () => { wantScreenshots += 1; },
    });
    let over = false;
    const end = async (code) => {
      if (over) {
        return;
      }
      over = true;
      if (lastShown) {
        report.last = { frame: lastShown.frame };
        pending.push(digest(lastShown, report.last));
      }
      await Promise.all(pending);
      terminalByte('stdout', null);
      terminalByte('stderr', null);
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
      offerOutputs(module, null);
      // The program and its copies of the files go with the run.
      instance = null;
      running = false;
      while (frameWaiters.length) {
        frameWaiters.shift()[1]();
      }
      report.done = true;
      if (!superseded()) {
        const hadKeys = document.activeElement === canvas;
        if (code === 0) {
          showNotice('The flight has ended.', [['Fly again', () => start()]]);
        } else {
          clearPicture();
          showNotice('terrview stopped (status ' + code + '); its messages are below.\n' +
            'Drop another file, or fly the sample terrain.',
          [['Fly the sample terrain', flySample]]);
        }
        if (hadKeys) {
          noticeActions.querySelector('button').focus();
        }
      }
      finish(code);
    };
    module.onExit = (code) => end(code);
    module.onAbort = () => end(-1);
    try {
      instance = await createTerrview(module);
      const FS = module.FS;
      FS.mkdir('/work');
      for (const f of files) {
        FS.writeFile('/work/' + f.name, f.bytes);
      }
      FS.chdir('/work');
    } catch (e) {
      say('terrview: the page could not start the program: ' + (e.message || e));
      await end(-1);
      return;
    }
    if (superseded()) {
      await end(-1);
      return;
    }
    canvas.focus();
    end(await runMain(module, ['terrview', ...args]));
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

  function flySample() {
    chosen.map = null;
    chosen.palettes = [];
    start();
  }

  // ---- files from the user ----------------------------------------------------

  async function startWithFiles(fileList) {
    try {
      await loadOnce(); // the loader's limit
    } catch (e) {
      return; // told by the start that failed to load
    }
    if ([...fileList].some((f) => isDem(f.name))) {
      importDem([...fileList]);
      return;
    }
    const maps = [];
    const palettes = [];
    for (const file of fileList) {
      const entry = { name: safeName(file.name), file };
      (mapPattern.test(file.name) ? maps : palettes).push(entry);
    }
    const map = maps[maps.length - 1];
    if (map && map.file.size > largestMapFile) {
      refuse(map.name + ' is ' + map.file.size.toLocaleString('en') + ' bytes: no mesh map ' +
        'is larger than ' + largestMapFile.toLocaleString('en') + ' bytes, so the page does ' +
        'not read it.');
      return;
    }
    const large = palettes.find((p) => p.file.size > largestPaletteFile);
    if (large) {
      refuse(large.name + ' is ' + large.file.size.toLocaleString('en') + ' bytes: no ' +
        'palette file the program reads is larger than ' +
        largestPaletteFile.toLocaleString('en') + ' bytes, so the page does not read it.');
      return;
    }
    if (map) {
      chosen.map = map;
    }
    if (palettes.length) {
      chosen.palettes = palettes;
    }
    if (map || palettes.length) {
      start();
    }
  }

  // The address's map and script, fetched once and kept for every start; an
  // elevation model as the map is imported (and its result kept) instead.
  let addressDem = null; // {name, bytes}
  async function fromAddress() {
    await loadOnce(); // the loader's limit
    if (params.has('map')) {
      const { url, name } = addressFile('map', params.get('map'));
      if (isDem(name)) {
        addressDem = { name, bytes: await fetchBytes(url) };
      } else {
        chosen.map = { name, bytes: await fetchBytes(url, largestMapFile) };
      }
    }
    if (params.has('script')) {
      const value = params.get('script');
      if (value === '' || value === 'demo') {
        chosen.script = { name: demoFlight, bytes: null };
      } else {
        const { url, name } = addressFile('script', value);
        chosen.script = { name, bytes: await fetchBytes(url) };
      }
    }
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
  const filePicker = document.getElementById('files');
  document.getElementById('open').addEventListener('click', () => filePicker.click());
  filePicker.addEventListener('change', (e) => {
    startWithFiles(e.target.files);
    e.target.value = '';
  });
  document.getElementById('shot').addEventListener('click', () => {
    if (running && instance) {
      wantScreenshots += 1;
      instance._WebAskScreenshot();
    }
  });
  document.getElementById('demo').addEventListener('click', () => {
    start({ script: { name: demoFlight, bytes: null } });
  });
  document.getElementById('sample').addEventListener('click', flySample);

  // ---- importing an elevation model -------------------------------------------

  // The files taken for elevation models (by the formats demconv reads); in
  // a drop with one of them, the other files go beside them (a .prj, a world
  // file, a header).
  const demPattern = new RegExp('\\.(tiff?|hgt|zip|xml|asc|adf|dt[0-2]|dem|grd|bil|flt|sdat|' +
    'sgrd|bt|xyz|sigdem|hdr)$', 'i');
  const sidecarPattern = /\.(hdr|sgrd)$/i;
  const isDem = (name) => demPattern.test(name) && !mapPattern.test(name);
  const form = document.getElementById('import');
  const field = (id) => document.getElementById('import-' + id);
  const dem = { worker: null, files: null, inputs: null, name: '', busy: false };

  function demWorker() {
    if (!dem.worker) {
      // GDAL's files (some 40 MB) are fetched by the worker, from gdal/.
      dem.worker = new Worker('dem_worker.js');
    }
    return dem.worker;
  }

  // What the form asks for; null (told) when a field is not a number.
  function importRequest() {
    const number = (id) => {
      const text = field(id).value.trim();
      return text === '' ? null : Number(text);
    };
    const lat = number('lat');
    const lon = number('lon');
    const size = number('size');
    const cells = number('cells');
    if ([lat, lon, size, cells].some((v) => v !== null && !Number.isFinite(v)) ||
        (lat === null) !== (lon === null)) {
      refuse('The centre needs a latitude and a longitude in degrees, the size a number of ' +
        'kilometres, the cells a number from 80 to 320.');
      return null;
    }
    return { center: lat === null ? null : [lat, lon], sizeKm: size, bounds: null,
      cells: cells === null ? 320 : cells, resampling: field('resampling').value };
  }

  // Imports the files (Files, or {name, bytes} of the address; or the last
  // ones again, with the form's window) and flies over the mesh map made of
  // them. A failed import of the address's map offers the sample instead.
  async function importDem(fileList, ofAddress = false) {
    if (dem.busy) {
      return;
    }
    if (fileList) {
      const files = [];
      for (const file of fileList) {
        const bytes = file instanceof Blob ? await file.arrayBuffer() : file.bytes.slice().buffer;
        files.push({ name: safeName(file.name), bytes });
      }
      const stems = new Set(files.filter((f) => !sidecarPattern.test(f.name))
        .map((f) => f.name.replace(/\.[^.]*$/, '')));
      dem.files = files;
      dem.inputs = files.filter((f) => isDem(f.name) &&
        !(sidecarPattern.test(f.name) && stems.has(f.name.replace(/\.[^.]*$/, ''))))
        .map((f) => f.name);
      dem.name = dem.inputs.join(', ');
    }
    const request = importRequest();
    if (!request || !dem.files) {
      return;
    }
    const output = safeName((dem.inputs[0] || '').replace(/\.[^.]*$/, '') || 'dem') + '.sem';
    dem.busy = true;
    const worker = demWorker();
    showNotice('Importing ' + dem.name + '…');
    const result = await new Promise((resolve) => {
      worker.onmessage = (e) => {
        if (e.data.progress) {
          const [loaded, total] = e.data.progress;
          report.importBytes = loaded;
          noticeText.textContent = 'Loading GDAL for the import: ' +
            (loaded / 1e6).toFixed(1) + ' of ' + (total / 1e6).toFixed(1) + ' MB';
          noticeProgress.hidden = false;
          noticeProgress.max = total || 1;
          noticeProgress.value = loaded;
        } else if (e.data.stage) {
          noticeText.textContent = 'Importing ' + dem.name + '…';
          noticeProgress.hidden = true;
        } else {
          resolve(e.data);
        }
      };
      worker.onerror = (e) => resolve({ error: 'the import stopped: ' + (e.message || e) });
      worker.postMessage({ files: dem.files.map((f) => ({ name: f.name, bytes: f.bytes.slice(0) })),
        inputs: dem.inputs, request, output });
    });
    dem.busy = false;
    form.hidden = false;
    field('name').textContent = dem.name;
    if (result.error) {
      field('summary').textContent = result.error;
      if (ofAddress) {
        report.refused += 1;
        showNotice(result.error, [['Fly the sample terrain', flySample]]);
      } else {
        refuse(result.error);
      }
      return;
    }
    const { text, summary, notes } = result.done;
    report.imports += 1;
    report.importSummary = summary;
    report.importNotes = notes;
    field('summary').textContent = [...notes, ...summary].join('\n');
    chosen.map = { name: output, bytes: new TextEncoder().encode(text) };
    start();
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    importDem(null);
  });
  field('save').addEventListener('click', () => {
    if (!chosen.map || !chosen.map.bytes) {
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([chosen.map.bytes], { type: 'text/plain' }));
    link.download = chosen.map.name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  // ---- touch controls ---------------------------------------------------------

  // Each control holds its key (the DOM code of its data-code) down while it
  // is touched, as the keyboard would: the same keyboard events go to the
  // picture. A key is let go no sooner than one frame after it went down, so
  // that the program sees even the shortest touch held. A control pressed
  // from the keyboard (Enter or Space on it) taps its key.
  function sendKey(code, down) {
    canvas.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup',
      { code, bubbles: true, cancelable: true }));
  }

  function setUpTouchControls() {
    const held = new Map(); // code -> the promise of one frame since it went down
    const press = (button) => {
      const code = button.dataset.code;
      if (held.has(code)) {
        return;
      }
      sendKey(code, true);
      held.set(code, nextFrame());
      button.classList.add('held');
    };
    const release = (button) => {
      const code = button.dataset.code;
      const since = held.get(code);
      if (!since) {
        return;
      }
      held.delete(code);
      button.classList.remove('held');
      since.then(() => sendKey(code, false));
    };
    for (const button of touchControls.querySelectorAll('button[data-code]')) {
      button.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        button.setPointerCapture(e.pointerId);
        press(button);
      });
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
        button.addEventListener(type, () => release(button));
      }
      button.addEventListener('click', (e) => {
        if (e.detail === 0) {
          press(button);
          release(button);
        }
      });
      button.addEventListener('contextmenu', (e) => e.preventDefault());
    }
    // No scrolling, zoom or emulated mouse from touches on the controls.
    touchControls.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
  }

  // Shown only where there is a touch screen (or once the page is touched).
  function showTouchControls() {
    if (touchControls.hidden) {
      touchControls.hidden = false;
      document.body.classList.add('touch');
      fitCanvas();
    }
  }
  setUpTouchControls();
  if (navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches) {
    showTouchControls();
  }
  window.addEventListener('touchstart', showTouchControls, { passive: true });

  // For tests and the console: end the running program (as a closed window).
  window.terrview = { stop };

  fitCanvas();
  clearPicture();
  showNotice('Loading terrview…');
  fromAddress().then(() => (addressDem ? importDem([addressDem], true) : start()), (e) => {
    report.refused += 1;
    showNotice(String(e.message || e), [['Fly the sample terrain', flySample]]);
  });
})();
