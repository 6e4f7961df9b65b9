const input=await zorla.readParameters();const st=input.state||{};let count=Number(st.count||0);
let note=typeof st.note==='string'?st.note:'';
if(input.event==='action'){if(input.action==='add')count+=1;
if(input.action==='net'){try{await fetch('/');note='network reached';}catch(e){note='network refused';}}}await zorla.propose({state:{count,note},view:{type:'stack',padding:12,gap:8,fill:'#ece6f6',children:[{type:'text',text:'Count '+count,fontSize:16,bold:true},{type:'text',text:note||'-',fontSize:12},{type:'stack',direction:'horizontal',gap:6,children:[{type:'button',label:'Add',action:'add',grow:true},{type:'button',label:'Net',action:'net',grow:true}]}]}});
