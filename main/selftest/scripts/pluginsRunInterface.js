await wait(()=>find('Install local package'),'interface review');click('Install local package');
await wait(()=>{const s=document.querySelector('[aria-label="Installed plugin"]');return s&&s.value==='local.acceptui';},'interface installed');
await wait(()=>find('Run local plugin'),'run control');grant();await new Promise(z=>setTimeout(z,100));
click('Run local plugin');
await wait(()=>con().includes('from ui'),'mediated reply from the interface frame',8000);return {text:con()};
