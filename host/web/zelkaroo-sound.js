// SPDX-License-Identifier: MIT
// The sound device's end on the browser's audio thread (an AudioWorklet).
// The page's thread renders the drive's sound ahead and posts it here in
// blocks of interleaved stereo; this plays them 128 frames at a time and
// tells the page how many frames it took, so that the page keeps about a
// tenth of a second queued. When the page falls behind, silence.
'use strict';
class ZelkarooSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;  // frames of blocks[0] already played
    this.taken = 0;
    this.loudest = 0;
    this.port.onmessage = ({ data }) => this.blocks.push(data);
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let i = 0;
    while (i < left.length && this.blocks.length) {
      const block = this.blocks[0];
      const n = Math.min(left.length - i, block.length / 2 - this.offset);
      for (let k = 0; k < n; ++k, ++i) {
        const at = 2 * (this.offset + k);
        left[i] = block[at];
        right[i] = block[at + 1];
        this.loudest = Math.max(this.loudest, Math.abs(block[at]), Math.abs(block[at + 1]));
      }
      this.offset += n;
      this.taken += n;
      if (2 * this.offset >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    left.fill(0, i);
    right.fill(0, i);
    if (this.taken >= 1024) {
      this.port.postMessage({ taken: this.taken, loudest: this.loudest });
      this.taken = 0;
      this.loudest = 0;
    }
    return true;
  }
}
registerProcessor('zelkaroo-sound', ZelkarooSound);
