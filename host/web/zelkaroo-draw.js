// SPDX-License-Identifier: MIT
// The picture's drawing, off the page's thread (a worker holding the screen
// canvas, handed over with transferControlToOffscreen). The page's thread
// runs the machine; when it also drew the enlarged picture, the browser's
// own work of showing that canvas (a few megabytes at every display frame
// without a graphics card) fell into the machine's waits and made its
// frames late. Here the worker draws, and the browser shows the worker's
// canvas without the page's thread.
//
//   {canvas}                         the screen canvas, once
//   {picture, width, height}         RGBA bytes of the 320x200 or 720x400 picture
//   {scaleX, scaleY}                 whole multiples for the canvas (its size on
//                                    the screen changed)
//   {read}                           answers {read, width, height, bytes}: what
//                                    the canvas shows, one pixel of each block
'use strict';
let canvas = null, context = null;
let source = null, sourceContext = null, image = null;
let scaleX = 1, scaleY = 1;

function draw() {
  if (!image) return;
  const width = scaleX * source.width, height = scaleY * source.height;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  context.imageSmoothingEnabled = false;
  context.drawImage(source, 0, 0, width, height);
}

// The canvas's picture at the source's size: the top left pixel of each
// scaleX x scaleY block.
function shown() {
  if (!image) return { width: 0, height: 0, bytes: null };
  const all = context.getImageData(0, 0, canvas.width, canvas.height).data;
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
    postMessage({ read: data.read, ...shown() });
    return;
  }
  if (data.canvas) {
    canvas = data.canvas;
    context = canvas.getContext('2d', { alpha: false });
  }
  if (data.scaleX) {
    scaleX = data.scaleX;
    scaleY = data.scaleY;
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
  draw();
};
