const text=()=>[...document.querySelectorAll('svg.canvas text[opacity]')].map(t=>t.textContent).join(' ');
await wait(()=>find('Install widget'),'widget review from a real file');click('Install widget');
await wait(()=>find('Insert Counter'),'widget installed');click('Insert Counter');
await wait(()=>text().includes('Count 0'),'widget drew from its sandbox',10000);
click('Counter: Add');await wait(()=>text().includes('Count 1'),'widget action ran in its sandbox',10000);
click('Counter: Net');await wait(()=>text().includes('network refused'),'widget network refused',10000);
await window.__studioCommand('undo');
await wait(()=>text().includes('Count 1')&&!text().includes('network refused'),'widget undo',5000);
return true;
