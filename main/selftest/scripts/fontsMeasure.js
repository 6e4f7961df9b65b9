await document.fonts.load('72px Caveat');await new Promise(z=>setTimeout(z,300));
const c=document.createElement('canvas').getContext('2d');
c.font='72px Caveat';const script=c.measureText('Hamburgefonstiv').width;
c.font='72px Helvetica';const fallback=c.measureText('Hamburgefonstiv').width;
document.querySelector('[data-layer-id="accept-text"]').click();
await new Promise(z=>setTimeout(z,150));return [script,fallback];
