// Starts the game on the page's desktop and offers `window.veltora`:
//   veltora.replay(scriptText, startIso) -> Promise of what `veltora-replay --start startIso -`
//     prints for the script on its standard output; veltora.lastReplay then holds its exit
//     status and what it wrote to standard error;
//   veltora.firstFrameMs: from navigation to the title window's first frame;
//   veltora.tickLateness: how late each timer tick fired, in milliseconds, on the measuring
//     tool's page only; veltora.tickIntervals: the interval of each one's timer;
//     veltora.frameLateness: how long after each was due the next animation frame began;
//   veltora.recording: the game being played, recorded as a replay script so far (lines
//     come at each run's end and when the game ends); empty on the measuring tool's page;
//   veltora.onRecording(lines, durable): when set, hears each piece of the recording as it
//     comes (durable: a run's record window has just opened, or the game is ending).
// The measuring tool (bench/web_page.py) opens the page as ?distance=1000: the first run then
// starts at that distance, at the 50 ms pace, and the timer queue's hook reports every tick.
// Each game and each replay gets a fresh instance of the one compiled module, so a replay
// never touches the game that is being played.
'use strict';

(function () {
  // Compiled while it downloads where the server names its type; a host that does not gets
  // the slower way.
  const compiled = WebAssembly.compileStreaming(fetch('veltora-module.wasm'))
      .catch(() => fetch('veltora-module.wasm')
                       .then((response) => response.arrayBuffer())
                       .then((bytes) => WebAssembly.compile(bytes)));

  function instantiate(page, onRecording) {
    return compiled.then((module) => createVeltoraModule({
      page,
      onRecording,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
        return {};
      },
    }));
  }

  const veltora = {
    firstFrameMs: null,
    tickLateness: [],
    tickIntervals: [],
    frameLateness: [],
    lastReplay: null,
    recording: '',
    onRecording: null,

    async replay(scriptText, startIso) {
      const m = await instantiate(null);
      const status = m.ccall('veltora_replay', 'number', ['string', 'string'],
                             [String(scriptText), startIso ? String(startIso) : '']);
      const output = m.UTF8ToString(m._veltora_replay_output());
      veltora.lastReplay = {status, errors: m.UTF8ToString(m._veltora_replay_errors())};
      return output;
    },
  };
  window.veltora = veltora;

  const area = document.getElementById('desktop');
  const desktop = new Desktop(area);
  // On a touch screen the road steers: its left half is "←", its right half "→".
  desktop.steerByTaps('frmMain.dodai', 'frmMain.Button1', 'frmMain.Button2');
  // [tick's index, when it was due]: the ticks still waiting for their frame.
  let beforeFrame = [];
  desktop.onTick = (lateness, interval) => {
    if (veltora.tickLateness.length >= 100000) {
      return;
    }
    veltora.tickLateness.push(lateness);
    veltora.tickIntervals.push(interval);
    if (beforeFrame.length === 0) {
      requestAnimationFrame(() => {
        const now = performance.now();
        for (const [index, due] of beforeFrame) {
          veltora.frameLateness[index] = now - due;
        }
        beforeFrame = [];
      });
    }
    beforeFrame.push([veltora.tickLateness.length - 1, performance.now() - lateness]);
  };
  desktop.onFirstFrame = (ms) => {
    if (veltora.firstFrameMs === null) {
      veltora.firstFrameMs = ms;
      keepForOffline();
    }
  };

  const ended = document.getElementById('ended');
  const playAgain = document.getElementById('play-again');
  playAgain.addEventListener('click', () => {
    ended.hidden = true;
    play();
  });

  async function play() {
    veltora.recording = '';
    const m = await instantiate(desktop, (lines, durable) => {
      veltora.recording += lines;
      if (veltora.onRecording) {
        veltora.onRecording(lines, durable);
      }
    });
    const distance = Number(new URLSearchParams(location.search).get('distance')) || 0;
    await m.ccall('veltora_play', 'number', ['number'], [distance], {async: true});
    // A page cannot close itself: it says the game is over and offers another.
    ended.hidden = false;
    playAgain.focus();
  }

  // After the first visit the page plays with no network (service_worker.js). Browsers
  // allow a service worker on HTTPS and on localhost only: elsewhere the page plays online.
  // Its copies of the files are fetched once the title shows, never before it.
  function keepForOffline() {
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('service_worker.js').catch((error) => console.warn(error));
    }
  }

  // The first frame shows the game's own fonts, never a stand-in.
  Promise.all([...document.fonts].map((face) => face.load())).then(play);
})();
