await new Promise(z=>setTimeout(z,400));
const e=document.querySelector('#zorla-design-canvas [data-node-id="accept-rect"]');
if(!e)throw new Error('No canvas layer');const s=e.querySelector('rect,path')||e;
const r=s.getBoundingClientRect();
return {fill:getComputedStyle(s).fill,x:r.left+r.width/2,y:r.top+r.height/2,w:r.width,gamut:matchMedia('(color-gamut: p3)').matches};
