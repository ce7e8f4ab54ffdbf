// SPDX-License-Identifier: MIT
// Painting the picture into the screen canvas, the same on the page's
// thread (zelkaroo-screen.js) and in the worker that draws where the
// browser has one (zelkaroo-draw.js). The scalers, as the window has them:
//
//   sharp    the canvas holds the picture at whole multiples of its pixels
//            (scaleX x scaleY), nearest; the browser stretches it smoothly
//            to its 4:3 box
//   nearest  the canvas is as large as the box in the display's pixels,
//            drawn nearest
//   crt      as large as the box: sharp (the whole multiples, then smoothly
//            to the size), then the CRT look's weights multiplied in and
//            doubled (the program's own weights, of a flat grey: 128 is a
//            weight of 1, so a row or column can also brighten)
'use strict';

// p: {canvas, context, source (a canvas of the picture), scaler, scaleX,
// scaleY, width, height (the box in the display's pixels), weights (a
// canvas of the box's size, for crt), scratch (a canvas to use, for crt)}.
function zelkarooPaint(p) {
  const { canvas, context, source } = p;
  const fit = (width, height) => {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
  };
  if (p.scaler === 'nearest') {
    fit(p.width, p.height);
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, p.width, p.height);
    return;
  }
  const wholeWidth = p.scaleX * source.width, wholeHeight = p.scaleY * source.height;
  // The CRT look waits for its weights at the box's size; sharp till then.
  const crt = p.scaler === 'crt' && p.weights && p.weights.width === p.width &&
    p.weights.height === p.height;
  if (!crt) {
    fit(wholeWidth, wholeHeight);
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, wholeWidth, wholeHeight);
    return;
  }
  const scratch = p.scratch;
  if (scratch.width !== wholeWidth || scratch.height !== wholeHeight) {
    scratch.width = wholeWidth;
    scratch.height = wholeHeight;
  }
  const whole = scratch.getContext('2d', { alpha: false });
  whole.imageSmoothingEnabled = false;
  whole.drawImage(source, 0, 0, wholeWidth, wholeHeight);
  fit(p.width, p.height);
  context.globalCompositeOperation = 'copy';
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'low';  // linear, as the window's sharp scaler
  context.drawImage(scratch, 0, 0, p.width, p.height);
  context.globalCompositeOperation = 'multiply';
  context.drawImage(p.weights, 0, 0);
  context.globalCompositeOperation = 'lighter';
  context.drawImage(canvas, 0, 0);
  context.globalCompositeOperation = 'source-over';
}
