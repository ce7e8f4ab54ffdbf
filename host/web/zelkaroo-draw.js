// SPDX-License-Identifier: MIT
// The picture's drawing, off the page's thread (a worker holding the screen
// canvas, handed over with transferControlToOffscreen). The page's thread
// runs the machine; when it also drew the enlarged picture, the browser's
// own work of showing that canvas (a few megabytes at every display frame
// without a graphics card) fell into the machine's waits and made its
// frames late. Here the worker draws (zelkaroo-paint.js), and the browser
// shows the worker's canvas without the page's thread.
//
//   {canvas}                         the screen canvas, once
//   {scaler}                         'sharp', 'nearest' or 'crt'
//   {picture, width, height}         RGBA bytes of the 320x200 or 720x400 picture
//   {scaleX, scaleY, boxWidth, boxHeight}
//                                    whole multiples for the canvas and its box
//                                    in the display's pixels (its size on the
//                                    screen changed)
//   {weights, weightsWidth, weightsHeight}
//                                    the CRT look's weights for that box (RGBA)
//   {read, whole}                    answers {read, width, height, bytes}: what
//                                    the canvas shows, one pixel of each block
//                                    (or, with whole, every pixel)
'use strict';
importScripts('zelkaroo-paint.js');
let canvas = null, context = null;
let source = null, sourceContext = null, image = null;
let scaler = 'sharp', scaleX = 1, scaleY = 1, boxWidth = 1, boxHeight = 1;
let weights = null;
const scratch = new OffscreenCanvas(1, 1);

function draw() {
  if (!image) return;
  zelkarooPaint({ canvas, context, source, scaler, scaleX, scaleY, width: boxWidth,
    height: boxHeight, weights, scratch });
}

// The canvas's picture at the source's size: the top left pixel of each
// scaleX x scaleY block.
function shown(whole) {
  if (!image) return { width: 0, height: 0, bytes: null };
  const all = context.getImageData(0, 0, canvas.width, canvas.height).data;
  if (whole) return { width: canvas.width, height: canvas.height, bytes: all };
  const width = source.width, height = source.height;
  const bytes = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const from = (y * scaleY * canvas.width + x * scaleX) * 4;
      bytes.set(all.subarray(from, from + 4), (y * width + x) * 4);
    }
  }
  return { width, height, bytes };
}

onmessage = ({ data }) => {
  if (data.read) {
    postMessage({ read: data.read, ...shown(data.whole) });
    return;
  }
  if (data.canvas) {
    canvas = data.canvas;
    context = canvas.getContext('2d', { alpha: false });
  }
  if (data.scaler) scaler = data.scaler;
  if (data.scaleX) {
    ({ scaleX, scaleY, boxWidth, boxHeight } = data);
  }
  if (data.weights) {
    weights = new OffscreenCanvas(data.weightsWidth, data.weightsHeight);
    weights.getContext('2d').putImageData(
      new ImageData(new Uint8ClampedArray(data.weights.buffer), data.weightsWidth, data.weightsHeight), 0, 0);
  }
  if (data.picture) {
    if (!source || source.width !== data.width || source.height !== data.height) {
      source = new OffscreenCanvas(data.width, data.height);
      sourceContext = source.getContext('2d');
      image = sourceContext.createImageData(data.width, data.height);
    }
    image.data.set(data.picture);
    sourceContext.putImageData(image, 0, 0);
  }
  if (canvas) draw();
};
