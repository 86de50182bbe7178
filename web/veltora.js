// Starts the game on the page's desktop and offers `window.veltora`:
//   veltora.replay(scriptText, startIso) -> Promise of what `veltora-replay --start startIso -`
//     prints for the script on its standard output; veltora.lastReplay then holds its exit
//     status and what it wrote to standard error;
//   veltora.firstFrameMs: from navigation to the title window's first frame;
//   veltora.tickLateness: how late each timer tick fired, in milliseconds, on the measuring
//     tool's page only; veltora.tickIntervals: the interval of each one's timer;
//     veltora.frameLateness: how long after each was due the next animation frame began;
//     veltora.writtenLateness: how long after each was due its writes were on the page;
//     veltora.tickDue: when each was due, on the clock of performance.now();
//   veltora.recording: the game being played, recorded as a replay script so far (lines
//     come at each run's end and when the game ends); empty on the measuring tool's page;
//   veltora.onRecording(lines, durable): when set, hears each piece of the recording as it
//     comes (durable: a run's record window has just opened, or the game is ending);
//   veltora.runFinder() -> Promise of a function that gives a kept game's runs as the store
//     lists them (veltora_game_runs in web/main.cpp), one game after another in one instance;
//   veltora.bestRuns: when set, () -> Promise of the best-runs lines the game's B key lists
//     (web/games.js sets it);
//   veltora.watch(text, speed) -> Promise, resolved once the recorded game `text` has been
//     watched to its end (or its window closed): the game replayed in windows of its own over
//     the page's, paced at real time (speed times faster; without it, as the page's "速さ"
//     choice says, which the player may change while watching), the player's input shut out
//     of both; veltora.watching is true meanwhile. Nothing of it is recorded;
//   veltora.lastWatch: {gameMs, watchedMs, speed} of the last watch that played: the
//     watched game's virtual time, the page's time it took, and the speed it ended at;
//   veltora.onWatch: when set, (name) -> what the best-runs window's watch button does with
//     the kept game it chose (web/games.js sets it).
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

  function instantiate(page, hooks = {}) {
    return compiled.then((module) => createVeltoraModule({
      page,
      ...hooks,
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
    writtenLateness: [],
    tickDue: [],
    lastReplay: null,
    recording: '',
    onRecording: null,
    bestRuns: null,
    onWatch: null,
    watching: false,
    lastWatch: null,

    async replay(scriptText, startIso) {
      const m = await instantiate(null);
      const status = m.ccall('veltora_replay', 'number', ['string', 'string'],
                             [String(scriptText), startIso ? String(startIso) : '']);
      const output = m.UTF8ToString(m._veltora_replay_output());
      veltora.lastReplay = {status, errors: m.UTF8ToString(m._veltora_replay_errors())};
      return output;
    },

    async runFinder() {
      const m = await instantiate(null);
      return (text) => m.ccall('veltora_game_runs', 'string', ['string'], [String(text)]);
    },

    async watch(text, speed) {
      if (veltora.watching) {
        return;
      }
      veltora.watching = true;
      try {
        if (speed !== undefined) {
          chooseSpeed(Number(speed) || 1);
        }
        await watchGame(String(text));
      } finally {
        veltora.watching = false;
      }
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
    const due = performance.now() - lateness;
    veltora.tickDue.push(due);
    // The next frame after the tick's writes reach the page (the desktop may hold them for
    // the next tick's, see Desktop.sleep).
    if (beforeFrame.length === 0) {
      desktop.whenWritten(() => {
        const written = performance.now();
        for (const [index, dueAt] of beforeFrame) {
          veltora.writtenLateness[index] = written - dueAt;
        }
        requestAnimationFrame(() => {
          const now = performance.now();
          for (const [index, dueAt] of beforeFrame) {
            veltora.frameLateness[index] = now - dueAt;
          }
          beforeFrame = [];
        });
      });
    }
    beforeFrame.push([veltora.tickLateness.length - 1, due]);
  };
  desktop.onFirstFrame = (ms) => {
    if (veltora.firstFrameMs === null) {
      veltora.firstFrameMs = ms;
      keepForOffline();
    }
  };

  // Watching: the replay runs at once in an instance of its own, every call it makes of the
  // page written down with the virtual instant it came at; the calls are then made on the
  // watching desktop, over the game's, each at its instant after the start.
  const watchingArea = document.getElementById('watching');
  let watchingDesktop = null;
  const speedBar = document.getElementById('watch-speed-bar');
  const speedChoice = document.getElementById('watch-speed');
  // A speed the list does not offer is still used, the list showing the nearest below it.
  let chosenSpeed = 1;
  function chooseSpeed(speed) {
    chosenSpeed = speed > 0 ? speed : 1;
    const offered = [...speedChoice.options].map((option) => Number(option.value));
    speedChoice.value = String(offered.filter((value) => value <= chosenSpeed).pop() || 1);
  }
  let onSpeedChanged = null;
  speedChoice.addEventListener('change', () => {
    chosenSpeed = Number(speedChoice.value);
    if (onSpeedChanged) {
      onSpeedChanged();
    }
  });

  // The most calls of the page a watched game may make: some ten hours of play. A longer one
  // (a shared file with a clock run far ahead) is refused before it fills the tab's memory.
  const kMaxWatchedCalls = 4000000;

  async function watchGame(text) {
    const timeline = [];
    let now = 0;
    let boxes = 0;
    const writtenDown = new Proxy({}, {
      get(_, method) {
        return (...args) => {
          if (timeline.length >= kMaxWatchedCalls) {
            throw new Error('the game is too long to watch here');
          }
          timeline.push([now, method, args]);
          // The box's id as the page will give it: counted in the same order.
          return method === 'openBox' ? ++boxes : undefined;
        };
      },
    });
    const m = await instantiate(writtenDown, {onWatchTime: (ms) => { now = ms; }});
    let status;
    try {
      status = m.ccall('veltora_watch', 'number', ['string'], [text]);
    } catch (error) {
      console.warn('VELTORA cannot watch the game:', error.message);
      return;
    }
    if (status !== 0) {
      console.warn('VELTORA cannot watch the game:', m.UTF8ToString(m._veltora_replay_errors()));
      return;
    }
    if (!watchingDesktop) {
      watchingDesktop = new Desktop(watchingArea);
      watchingDesktop.inputShutOut = true;
    }
    const page = watchingDesktop;
    const boxIds = new Map();
    watchingArea.hidden = false;
    desktop.inputShutOut = true;
    // The speed choice takes the keyboard's focus while the watch lasts, then gives it back.
    const focused = document.activeElement;
    speedBar.hidden = false;
    speedChoice.focus();
    await new Promise((resolve) => {
      const start = performance.now();
      // The watched game's instant: `reached` when the speed last changed, at `since`.
      let reached = 0;
      let since = start;
      let speed = chosenSpeed;
      const instant = () => reached + (performance.now() - since) * speed;
      let next = 0;
      let timer = null;
      const finish = () => {
        clearTimeout(timer);
        onSpeedChanged = null;
        if (next >= timeline.length) {
          veltora.lastWatch = {gameMs: timeline.length > 0 ? timeline[timeline.length - 1][0] : 0,
                               watchedMs: performance.now() - start, speed};
        }
        page.clear();
        page.onClosedWhileShutOut = null;
        resolve();
      };
      // A close box ends the watch, as it ends the desktop's watcher.
      page.onClosedWhileShutOut = finish;
      onSpeedChanged = () => {
        reached = instant();
        since = performance.now();
        speed = chosenSpeed;
        clearTimeout(timer);
        play();
      };
      const play = () => {
        const elapsed = instant();
        while (next < timeline.length && timeline[next][0] <= elapsed) {
          const [, method, args] = timeline[next++];
          if (method === 'openBox') {
            boxIds.set(boxIds.size + 1, page.openBox(...args));
          } else if (method === 'closeBox') {
            page.closeBox(boxIds.get(args[0]));
          } else {
            page[method](...args);
          }
        }
        if (next >= timeline.length) {
          finish();
        } else {
          timer = setTimeout(play, Math.max(0, Math.ceil((timeline[next][0] - elapsed) / speed)));
        }
      };
      play();
    });
    watchingArea.hidden = true;
    speedBar.hidden = true;
    desktop.inputShutOut = false;
    if (focused && document.activeElement === speedChoice) {
      focused.focus();
    }
  }

  const ended = document.getElementById('ended');
  const playAgain = document.getElementById('play-again');
  playAgain.addEventListener('click', () => {
    ended.hidden = true;
    play();
  });

  async function play() {
    veltora.recording = '';
    const m = await instantiate(desktop, {
      onRecording(lines, durable) {
        veltora.recording += lines;
        if (veltora.onRecording) {
          veltora.onRecording(lines, durable);
        }
      },
      bestRuns: () => (veltora.bestRuns ? veltora.bestRuns() : ''),
      watch(name) {
        if (veltora.onWatch) {
          veltora.onWatch(name);
        }
      },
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
