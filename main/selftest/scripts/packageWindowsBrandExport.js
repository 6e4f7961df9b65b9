try{await wait(()=>{const e=find('Export assets');return e&&!e.disabled;},'export assets',8000);}catch(_){click('Assets');}await wait(()=>{const e=find('Export assets');return e&&!e.disabled;},'export assets');click('Export assets');
const d=await wait(()=>document.querySelector('[role=dialog]'),'brand export dialog');
pick('Export scope','all');await new Promise(z=>setTimeout(z,200));
const b=await wait(()=>names(d).find(n=>/^Export \d+ assets?$/.test(n)),'brand export button');
click(b,d);return b;
