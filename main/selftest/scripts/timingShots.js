{const o=document.createElement('canvas');o.width=1125;o.height=2436;const x=o.getContext('2d');
for(let i=0;i<2000;i++){x.fillStyle='hsl('+(i*37%360)+',70%,'+(30+i%50)+'%)';
x.fillRect(i*131%1125,i*197%2436,40+i%200,20+i%90);}const url=o.toDataURL('image/png');const cam=document.querySelector('#zorla-design-canvas [data-camera]');
for(let i=0;i<16;i++){const im=document.createElementNS('http://www.w3.org/2000/svg','image');
im.setAttribute('href',url);im.setAttribute('x',(i%8)*400);im.setAttribute('y',Math.floor(i/8)*860);
im.setAttribute('width',375);im.setAttribute('height',812);im.dataset.acceptanceShot='1';cam.appendChild(im);}await new Promise(z=>setTimeout(z,800));}
