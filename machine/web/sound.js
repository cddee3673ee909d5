// The speaker through Web Audio: the game's synthesis (audio.cpp) renders buffers on the
// page's thread, and an AudioWorklet plays them on the audio thread. The worklet asks
// for the next buffer each time it has played one, and keeps `ahead` of them queued, so
// a change is heard the stream's delay and that queue after its moment. The sound starts
// at the player's first click or key (browsers allow none before), and stands still with
// the machine.
'use strict';

var Sound = {
  started: false,
  node: null,
  size: 0, // samples a buffer
  ahead: 3, // buffers queued in the worklet
  dry: 0, // quanta the worklet found nothing to play in
  away: function (away) {
    var ctx = Page.audio;
    if (!ctx || ctx.state === 'closed') return;
    if (away || Page.ended) ctx.suspend().catch(function () {});
    else ctx.resume().catch(function () {});
  },

  // The worklet's side, loaded from a blob so that the page stays one file where it is.
  processor: [
    'class SnarlSpeaker extends AudioWorkletProcessor {',
    '  constructor() {',
    '    super();',
    '    this.queue = []; this.offset = 0; this.dry = 0;',
    '    this.port.onmessage = (e) => this.queue.push(e.data);',
    '  }',
    '  process(inputs, outputs) {',
    '    const out = outputs[0][0];',
    '    let i = 0;',
    '    while (i < out.length) {',
    '      const b = this.queue[0];',
    '      if (!b) { out.fill(0, i); this.dry++; break; }',
    '      const n = Math.min(out.length - i, b.length - this.offset);',
    '      out.set(b.subarray(this.offset, this.offset + n), i);',
    '      i += n; this.offset += n;',
    '      if (this.offset === b.length) { this.queue.shift(); this.offset = 0; this.port.postMessage(this.dry); }',
    '    }',
    '    return true;',
    '  }',
    '}',
    "registerProcessor('snarl-speaker', SnarlSpeaker);",
  ].join('\n'),

  gesture: function () {
    if (Sound.started) {
      if (Page.audio && Page.audio.state === 'suspended' && Page.here && !Page.ended &&
          !(Module._snarl_mouse_state() & 8)) {
        Page.audio.resume().catch(function () {});
      }
      return;
    }
    Sound.started = true;
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      var ctx = new AudioContextClass({ sampleRate: 48000, latencyHint: 'interactive' });
      if (!ctx.audioWorklet) throw new Error('no AudioWorklet');
      Page.audio = ctx;
      var url = URL.createObjectURL(new Blob([Sound.processor], { type: 'text/javascript' }));
      ctx.audioWorklet.addModule(url).then(function () {
        URL.revokeObjectURL(url);
        Sound.size = Module._snarl_audio_start();
        var node = new AudioWorkletNode(ctx, 'snarl-speaker', { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
        node.port.onmessage = function (e) {
          Sound.dry = e.data;
          Sound.feed();
        };
        node.connect(ctx.destination);
        Sound.node = node;
        for (var i = 0; i < Sound.ahead; ++i) Sound.feed();
        if (!Page.here || Page.ended) ctx.suspend().catch(function () {});
      }).catch(function (error) {
        console.warn('snarlwyrm: no sound (' + error + ')');
      });
      if (!Page.here) ctx.suspend().catch(function () {});
    } catch (error) {
      console.warn('snarlwyrm: no sound (' + error + ')');
    }
  },

  // The next buffer, rendered at machine time's now.
  feed: function () {
    if (!Sound.node) return;
    var out = new Float32Array(Sound.size);
    var ptr = Module._snarl_audio_fill(Sound.size);
    if (ptr) out.set(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + Sound.size));
    Sound.node.port.postMessage(out, [out.buffer]);
  },

  queuedMs: function () {
    return Sound.node ? (Sound.ahead * Sound.size) / 48 : 0;
  },
};
