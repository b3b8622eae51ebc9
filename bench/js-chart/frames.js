// The library draws in animation-frame callbacks. Counting the ones it has asked for and not
// yet run tells when a data-in has reached the canvases: the hook runs inside the frame, right
// after the last of them, so the time read there carries no wait for the next vsync.
(function () {
  const raw = window.requestAnimationFrame.bind(window);
  const rawCancel = window.cancelAnimationFrame.bind(window);
  const pending = new Set();
  window.benchFrames = {
    raw,
    pending: () => pending.size,
    onIdle: null, // called once the library has no frame callback left to run
  };
  window.requestAnimationFrame = function (fn) {
    const id = raw(function (t) {
      pending.delete(id);
      try {
        fn(t);
      } finally {
        const hook = window.benchFrames.onIdle;
        if (pending.size === 0 && hook) hook();
      }
    });
    pending.add(id);
    return id;
  };
  window.cancelAnimationFrame = function (id) {
    pending.delete(id);
    rawCancel(id);
  };
})();
